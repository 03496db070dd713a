/*
 * Checks the output-class registry. sorted_by_priority orders back-ends by ascending priority
 * number and keeps registration order among equals. Each system's list names its back-ends in a
 * fixed registration order and a fixed tried order. get_output_classes hands out the running
 * system's sorted list anew on every call. Back-ends are compared by their display names only.
 */
#include <gtest/gtest.h>

#include "fake_outputs.hpp"
#include "vox_relay/output_classes.hpp"
#include "vox_relay/outputs/registry.hpp"

namespace {

using test_support::named;
using test_support::scripted_class;
using vox_relay::outputs::OutputClass;
using vox_relay::outputs::registered_backends;
using vox_relay::outputs::sorted_by_priority;
using Names = std::vector<std::string>;

// Reduces classes to display names so whole orders compare in one EXPECT_EQ.
Names names(const std::vector<OutputClass>& classes) {
    Names result;
    for (const auto& c : classes) result.push_back(c.name());
    return result;
}

TEST(Registry, StableSortByPriority) {
    const auto a = named("A", 100), b = named("B", 101), c = named("C", 99), d = named("D", 100),
               e = named("E", 100), f = named("F", 99);
    const std::vector<OutputClass> registered = {scripted_class(a), scripted_class(b),
                                                 scripted_class(c), scripted_class(d),
                                                 scripted_class(e), scripted_class(f)};
    // Worked order: C and F (99) come first, in the order they were registered, then A, D, E
    // (100), then B (101).
    EXPECT_EQ(names(sorted_by_priority(registered)), (Names{"C", "F", "A", "D", "E", "B"}));
}

// A system's back-ends by their display names, in registration order and in
// the order Auto tries them.
struct SystemList {
    const char* system;
    // The system's registry function, called afresh for each check.
    std::vector<OutputClass> (*backends)();
    Names registered;
    Names tried;
};

// The running system's list, and every list this build holds (a Linux build
// holds the macOS list too).
#if defined(_WIN32)
const SystemList kWindows = {
    "Windows",
    vox_relay::outputs::windows_backends,
    {"NVDA", "jaws", "sapi5", "Window-Eyes", "System Access", "Dolphin", "PC Talker", "ZDSR"},
    {"System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin", "PC Talker", "ZDSR", "sapi5"},
};
const SystemList& kThisSystem = kWindows;
const SystemList* const kHeldLists[] = {&kWindows};
#else
const SystemList kMacos = {
    "macOS",
    vox_relay::outputs::macos_backends,
    {"VoiceOver"},
    {"VoiceOver"},
};
#if defined(__APPLE__)
const SystemList& kThisSystem = kMacos;
const SystemList* const kHeldLists[] = {&kMacos};
#else
const SystemList kLinux = {
    "Linux",
    vox_relay::outputs::linux_backends,
    {"Linux Speech Dispatcher", "Linux ESpeak"},
    {"Linux Speech Dispatcher", "Linux ESpeak"},
};
const SystemList& kThisSystem = kLinux;
// A Linux build checks the macOS list too, but kThisSystem stays the Linux list there.
const SystemList* const kHeldLists[] = {&kLinux, &kMacos};
#endif
#endif

TEST(Registry, EachSystemsListInRegistrationAndPriorityOrder) {
    for (const SystemList* list : kHeldLists) {
        EXPECT_EQ(names(list->backends()), list->registered) << list->system;
        EXPECT_EQ(names(sorted_by_priority(list->backends())), list->tried) << list->system;
    }
}

TEST(Registry, GetOutputClassesServesTheRunningSystemANewListEachCall) {
    EXPECT_EQ(names(registered_backends()), kThisSystem.registered);
    auto first = vox_relay::get_output_classes();
    EXPECT_EQ(names(first), kThisSystem.tried);
    // Clearing the returned vector must not empty the next result, which shows that each call
    // builds its own list.
    first.clear();
    EXPECT_EQ(names(vox_relay::get_output_classes()), kThisSystem.tried);
}

}  // namespace
