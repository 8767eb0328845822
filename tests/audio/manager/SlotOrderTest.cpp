// The order of the manager's virtual operations is part of the host's binary interface.
#include "audio/api/IAudioManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace velora::test {
namespace {

using audio::IAudioManager;

/// The table slot that a pointer to a virtual member function names, as the Itanium C++ ABI encodes it: the slot's
/// offset in bytes, marked as virtual by one added to it; or, on ARM, where the lowest bit of a code address is taken,
/// by the lowest bit of the adjustment. -1 for a function that is not virtual.
template <class Member>
int slotOf(Member member)
{
    struct
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw{};
    static_assert(sizeof(raw) == sizeof(member));
    std::memcpy(&raw, &member, sizeof(raw));
#if defined(__arm__) || defined(__aarch64__)
    bool const isVirtual = (raw.adjustment & 1) != 0;
    std::uintptr_t const offset = raw.pointer;
#else
    bool const isVirtual = (raw.pointer & 1) != 0;
    std::uintptr_t const offset = raw.pointer - 1;
#endif
    return isVirtual ? static_cast<int>(offset / sizeof(void*)) : -1;
}

TEST(IAudioManagerSlots, AreThoseThatHostsAreBuiltAgainst)
{
    struct
    {
        char const* operation;
        int slot;
        int found;
    } const rows[]{
        {"addAudioInput", 0, slotOf(&IAudioManager::addAudioInput)},
        {"removeAudioInput", 1, slotOf(&IAudioManager::removeAudioInput)},
        {"addAudioOutput", 2, slotOf(&IAudioManager::addAudioOutput)},
        {"removeAudioOutput", 3, slotOf(&IAudioManager::removeAudioOutput)},
        {"announceNewData", 4, slotOf(&IAudioManager::announceNewData)},
        {"announceEndOfData", 5, slotOf(&IAudioManager::announceEndOfData)},
        {"announceProcessedData", 6, slotOf(&IAudioManager::announceProcessedData)},
        {"configure", 7, slotOf(&IAudioManager::configure)},
        {"prepareScenarios", 8, slotOf(&IAudioManager::prepareScenarios)},
        {"unPrepareScenarios", 9, slotOf(&IAudioManager::unPrepareScenarios)},
        {"activateScenario", 10, slotOf(&IAudioManager::activateScenario)},
        {"deActivateScenario", 11, slotOf(&IAudioManager::deActivateScenario)},
        // The destructor's two entries, the complete and the deleting one, come between.
        {"announceLostData", 14, slotOf(&IAudioManager::announceLostData)},
    };
    for (auto const& [operation, slot, found] : rows)
        EXPECT_EQ(found, slot) << operation;
}

} // namespace
} // namespace velora::test
