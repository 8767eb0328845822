#pragma once

#include <array>

namespace velora::audio {

/// The state table of the prompt-synced input. "Silent capture" means that the module has started the microphone
/// itself, and that the chunks wait with their producer.
struct PromptSyncStates
{
    enum eModuleState : int
    {
        MS_UNCONNECTED,                    ///< no path is connected at both ends
        MS_ONE_PATH_CONNECTED,             ///< and nothing runs on it
        MS_ONE_PATH_MIC_RUNNING,           ///< only the microphone path, which the client has started
        MS_SPK_ONLY_PLAYING,               ///< only the speaker path, with a prompt playing
        MS_IDLE,                           ///< from here on, both paths are connected
        MS_MIC_RUNNING,                    ///< the client has the microphone
        MS_PLAYING_MIC_RUNNING,            ///< it had it before the prompt, and keeps it
        MS_PLAYING_MIC_IDLE,               ///< a prompt plays without any capture
        MS_PLAYING_SILENT_CAPTURE,         ///< a prompt plays, and the client has not started
        MS_FINDING_DELIVERY_POINT,         ///< the prompt is over, and the capture has not reached the delivery time
        MS_CAPTURE_SYNCED,                 ///< it has, and is kept until the client starts
        MS_PLAYING_SILENT_CAPTURE_STARTED, ///< the client has started, and waits for the end of the prompt
        MS_FINDING_DELIVERY_POINT_STARTED  ///< the client has started, and waits for the delivery time
    };

    enum eModuleTrigger : int
    {
        MT_MIC_PATH_CONNECTED,
        MT_SPK_PATH_CONNECTED,
        MT_MIC_PATH_DISCONNECTED,
        MT_SPK_PATH_DISCONNECTED,
        MT_MIC_CHUNKS_ANNOUNCED,
        MT_SPK_CHUNKS_ANNOUNCED,
        MT_MIC_ABORTED, ///< or closed
        MT_MIC_IS_ACTIVE_REQUESTED,
        MT_MIC_START_REQUESTED,
        MT_MIC_STOP_REQUESTED,
        MT_MIC_CHUNKS_AVAILABLE_REQUESTED,
        MT_MIC_CHUNK_REQUESTED,
        MT_PLAYBACK_FINISHED,
        MT_CAPTURE_SYNCED,
        MT_SYNC_ABORTED ///< the client did not come in time, or the capture has no time stamps
    };

    /// In the order in which they are carried out. The state changes between the stop and the start.
    enum eAction : unsigned int
    {
        FORWARD_CALL = 0x01, ///< the call that raised the trigger goes on to the other end of its path
        STOP_SILENT_CAP = 0x02,
        START_SILENT_CAP = 0x04,
        CHECK_CAP_TIMEOUT = 0x08, ///< give up once a whole buffer has been dropped unread
        RESET_CAP_TIMEOUT = 0x10,
        UPDATE_CAP_BUFFER = 0x20,    ///< drop the oldest chunks beyond the buffer's length
        FIND_CAP_DELIV_POINT = 0x40, ///< drop the chunks up to the delivery time
        ANNOUNCE_CAP_CHUNKS = 0x80
    };

    struct sTransition
    {
        eModuleState next;
        unsigned int actions = 0;

        bool has(eAction action) const { return (actions & action) != 0; }
    };

    static constexpr int kStates = MS_FINDING_DELIVERY_POINT_STARTED + 1;
    static constexpr int kTriggers = MT_SYNC_ABORTED + 1;

    /// Occurs only inside the table.
    static constexpr auto kSameState = static_cast<eModuleState>(kStates);

    static sTransition transition(eModuleTrigger trigger, eModuleState state)
    {
        sTransition const entry = moduleStateDefinitions_[trigger * kStates + state];
        return {entry.next == kSameState ? state : entry.next, entry.actions};
    }

private:
    using Table = std::array<sTransition, std::size_t{kTriggers} * kStates>;

    static Table const moduleStateDefinitions_;
};

} // namespace velora::audio
