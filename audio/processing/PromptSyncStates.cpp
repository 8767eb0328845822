#include "audio/processing/PromptSyncStates.h"

namespace velora::audio {
namespace {

// Short names, so that the table fits a screen.
constexpr auto Off = PromptSyncStates::MS_UNCONNECTED;
constexpr auto One = PromptSyncStates::MS_ONE_PATH_CONNECTED;
constexpr auto OneMic = PromptSyncStates::MS_ONE_PATH_MIC_RUNNING;
constexpr auto OneSpk = PromptSyncStates::MS_SPK_ONLY_PLAYING;
constexpr auto Idle = PromptSyncStates::MS_IDLE;
constexpr auto Mic = PromptSyncStates::MS_MIC_RUNNING;
constexpr auto PlayMic = PromptSyncStates::MS_PLAYING_MIC_RUNNING;
constexpr auto Play = PromptSyncStates::MS_PLAYING_MIC_IDLE;
constexpr auto Cap = PromptSyncStates::MS_PLAYING_SILENT_CAPTURE;
constexpr auto Find = PromptSyncStates::MS_FINDING_DELIVERY_POINT;
constexpr auto Sync = PromptSyncStates::MS_CAPTURE_SYNCED;
constexpr auto CapGo = PromptSyncStates::MS_PLAYING_SILENT_CAPTURE_STARTED;
constexpr auto FindGo = PromptSyncStates::MS_FINDING_DELIVERY_POINT_STARTED;

constexpr unsigned int F = PromptSyncStates::FORWARD_CALL;
constexpr unsigned int X = PromptSyncStates::STOP_SILENT_CAP;
constexpr unsigned int S = PromptSyncStates::START_SILENT_CAP;
constexpr unsigned int T = PromptSyncStates::CHECK_CAP_TIMEOUT;
constexpr unsigned int R = PromptSyncStates::RESET_CAP_TIMEOUT;
constexpr unsigned int U = PromptSyncStates::UPDATE_CAP_BUFFER;
constexpr unsigned int D = PromptSyncStates::FIND_CAP_DELIV_POINT;
constexpr unsigned int A = PromptSyncStates::ANNOUNCE_CAP_CHUNKS;

} // namespace

// One row for each trigger and one column for each state. A cell is the next state and the actions.
// clang-format off
PromptSyncStates::Table const PromptSyncStates::moduleStateDefinitions_{{
//   Off    One         OneMic      OneSpk      Idle       Mic          PlayMic      Play         Cap         Find      Sync        CapGo        FindGo
    // MT_MIC_PATH_CONNECTED
    {One}, {Idle},     {OneMic},   {Play},     {Idle},    {Mic},       {PlayMic},   {Play},      {Cap},      {Find},   {Sync},     {CapGo},     {FindGo},
    // MT_SPK_PATH_CONNECTED
    {One}, {Idle},     {Mic},      {OneSpk},   {Idle},    {Mic},       {PlayMic},   {Play},      {Cap},      {Find},   {Sync},     {CapGo},     {FindGo},
    // MT_MIC_PATH_DISCONNECTED
    {Off}, {Off},      {Off},      {OneSpk},   {One},     {One},       {OneSpk},    {OneSpk},    {OneSpk,X}, {One,X},  {One,X|R},  {OneSpk,X},  {One,X},
    // MT_SPK_PATH_DISCONNECTED
    {Off}, {Off},      {OneMic},   {Off},      {One},     {OneMic},    {OneMic},    {One},       {One,X},    {One,X},  {One,X|R},  {OneMic,A},  {OneMic,A},
    // MT_MIC_CHUNKS_ANNOUNCED
    {Off}, {One,F},    {OneMic,F}, {OneSpk,F}, {Idle,F},  {Mic,F},     {PlayMic,F}, {Play,F},    {Cap,U},    {Find,D}, {Sync,T|U}, {CapGo,U},   {FindGo,D},
    // MT_SPK_CHUNKS_ANNOUNCED
    {Off}, {OneSpk,F}, {OneMic,F}, {OneSpk,F}, {Cap,F|S}, {PlayMic,F}, {PlayMic,F}, {Play,F},    {Cap,F},    {Cap,F},  {Cap,F|R},  {CapGo,F},   {CapGo,F},
    // MT_MIC_ABORTED
    {Off}, {One,F},    {OneMic,F}, {OneSpk,F}, {Idle,F},  {Mic,F},     {PlayMic,F}, {Play,F},    {Play,X},   {Idle,X}, {Idle,X|R}, {PlayMic,F}, {Mic,F},
    // MT_MIC_IS_ACTIVE_REQUESTED
    {Off}, {One,F},    {OneMic,F}, {OneSpk,F}, {Idle,F},  {Mic,F},     {PlayMic,F}, {Play,F},    {Cap},      {Find},   {Sync},     {CapGo,F},   {FindGo,F},
    // MT_MIC_START_REQUESTED
    {Off}, {OneMic,F}, {OneMic,F}, {OneSpk,F}, {Mic,F},   {Mic,F},     {PlayMic,F}, {PlayMic,F}, {CapGo},    {FindGo}, {Mic,R|A},  {CapGo},     {FindGo},
    // MT_MIC_STOP_REQUESTED
    {Off}, {One,F},    {One,F},    {OneSpk,F}, {Idle,F},  {Idle,F},    {Play,F},    {Play,F},    {Cap},      {Find},   {Sync},     {Cap},       {Find},
    // MT_MIC_CHUNKS_AVAILABLE_REQUESTED
    {Off}, {One,F},    {OneMic,F}, {OneSpk,F}, {Idle,F},  {Mic,F},     {PlayMic,F}, {Play,F},    {Cap},      {Find},   {Sync},     {CapGo},     {FindGo},
    // MT_MIC_CHUNK_REQUESTED
    {Off}, {One,F},    {OneMic,F}, {OneSpk,F}, {Idle,F},  {Mic,F},     {PlayMic,F}, {Play,F},    {Cap},      {Find},   {Sync},     {CapGo},     {FindGo},
    // MT_PLAYBACK_FINISHED
    {Off}, {One},      {OneMic},   {One},      {Idle},    {Mic},       {Mic},       {Idle},      {Find,D},   {Find},   {Sync},     {FindGo,D},  {FindGo},
    // MT_CAPTURE_SYNCED
    {Off}, {One},      {OneMic},   {OneSpk},   {Idle},    {Mic},       {PlayMic},   {Play},      {Cap},      {Sync},   {Sync},     {CapGo},     {Mic,A},
    // MT_SYNC_ABORTED
    {Off}, {One},      {OneMic},   {OneSpk},   {Idle},    {Mic},       {PlayMic},   {Play},      {Cap},      {Idle,X}, {Idle,X|R}, {CapGo},     {Mic,A},
}};
// clang-format on

} // namespace velora::audio
