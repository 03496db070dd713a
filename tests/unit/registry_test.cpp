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

std::vector<std::string> names(const std::vector<OutputClass>& classes) {
    std::vector<std::string> result;
    for (const auto& c : classes) result.push_back(c.name());
    return result;
}

TEST(Registry, StableSortByPriority) {
    const auto a = named("A", 100), b = named("B", 101), c = named("C", 99), d = named("D", 100),
               e = named("E", 100), f = named("F", 99);
    const std::vector<OutputClass> registered = {scripted_class(a), scripted_class(b),
                                                 scripted_class(c), scripted_class(d),
                                                 scripted_class(e), scripted_class(f)};
    EXPECT_EQ(names(sorted_by_priority(registered)),
              (std::vector<std::string>{"C", "F", "A", "D", "E", "B"}));
}

TEST(Registry, BackendsOfThisSystemInRegistrationAndPriorityOrder) {
#if defined(_WIN32)
    const std::vector<std::string> registered = {
        "NVDA", "jaws", "sapi5", "Window-Eyes", "System Access", "Dolphin", "PC Talker", "ZDSR"};
    const std::vector<std::string> tried = {"System Access", "NVDA",      "jaws", "Window-Eyes",
                                            "Dolphin",       "PC Talker", "ZDSR", "sapi5"};
#elif defined(__linux__)
    const std::vector<std::string> registered = {"Linux Speech Dispatcher", "Linux ESpeak"};
    const std::vector<std::string> tried = registered;
#else
    const std::vector<std::string> registered = {};
    const std::vector<std::string> tried = {};
#endif
    EXPECT_EQ(names(registered_backends()), registered);
    EXPECT_EQ(names(vox_relay::get_output_classes()), tried);
}

TEST(Registry, GetOutputClassesServesTheRunningSystemAnewEachCall) {
    const auto first = vox_relay::get_output_classes();
    EXPECT_EQ(names(first), names(sorted_by_priority(registered_backends())));
    EXPECT_EQ(names(vox_relay::get_output_classes()), names(first));
}

}  // namespace
