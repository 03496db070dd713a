#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_server.hpp"
#include "nativegate/automation/client.hpp"

namespace {

using com_test::FakeServer;
using com_test::ScratchFolder;
using nativegate::automation::AutomationClient;
using nativegate::automation::Object;
using nativegate::automation::Value;

TEST(ComClient, CallsByNameThroughTheWrapper) {
    FakeServer server;
    ScratchFolder temp("calls");
    AutomationClient client(platform::com::system_runtime(), temp.path());
    client.set_read_only(false);
    {
        const Object fake = client.create_with_wrappers("FakeAutomation.Server");
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake.interface_name(), "IFakeServer");
        EXPECT_EQ(fake.call("Echo", {"h\xC3\xA9llo, \xE2\x9C\x93"}),
                  Value("h\xC3\xA9llo, \xE2\x9C\x93"));
        EXPECT_EQ(fake.call("Add", {2, 3}), Value(5));
        EXPECT_EQ(fake.call("Add", {2}), Value(12));
        EXPECT_EQ(fake.call("Negate", {true}), Value(false));
        EXPECT_EQ(fake.call("Half", {3.0}), Value(1.5));
        fake.set("Rate", 7);
        EXPECT_EQ(fake.get("Rate"), Value(7));
        EXPECT_EQ(fake.call("Maybe"), Value("missing"));
        EXPECT_EQ(fake.call("Maybe", {"given"}), Value("given"));
        EXPECT_TRUE(fake.call("Nothing").is_nothing());

        std::vector<std::string> names;
        for (const Value& item : fake.call("GetItems").as_object().items())
            names.push_back(item.as_object().get("Name").as_text());
        EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));
        names.clear();
        for (const Value& item : fake.call("GetList").as_object().items())
            names.push_back(item.as_object().get("Name").as_text());
        EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));

        const Object beta = fake.call("GetItems").as_object().call("Item", {1}).as_object();
        EXPECT_EQ(fake.call("Describe", {beta}), Value("item beta"));
        fake.set("Voice", beta);
        EXPECT_EQ(fake.get("Voice").as_object().get("Name"), Value("beta"));
    }
    for (const auto& line : server.calls()) std::printf("%s\n", line.c_str());
    EXPECT_EQ(FakeServer::live_objects(), 0);
}

}  // namespace
