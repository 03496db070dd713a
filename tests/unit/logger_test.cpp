// Named loggers: one per name, nothing written without a destination, and
// records below the logger's level dropped.
#include <gtest/gtest.h>

#include "logging/logger.hpp"

namespace {

TEST(Logger, OnePerNameWritingNowhereUntilADestinationIsSet) {
    logging::Logger& logger = logging::get_logger("tests.logger.one");
    // get_logger returns one object per name, so the same name gives the same address and another
    // name a different one.
    EXPECT_EQ(&logger, &logging::get_logger("tests.logger.one"));
    EXPECT_NE(&logger, &logging::get_logger("tests.logger.other"));
    EXPECT_EQ(logger.name(), "tests.logger.one");
    logger.set_level(logging::Level::Debug);
    logger.debug("goes nowhere");  // no destination: nothing happens

    std::vector<logging::Record> records;
    logger.set_destination(
        [&records](const logging::Record& record) { records.push_back(record); });
    logger.debug("first");
    logger.set_level(logging::Level::Info);
    // Below the Info level just set, so it is dropped even though a destination exists.
    logger.debug("dropped");
    logger.log(logging::Level::Warning, "second");
    // A null destination stops delivery; the count of two below confirms that the Error record
    // after it was not collected.
    logger.set_destination(nullptr);
    logger.log(logging::Level::Error, "nowhere again");

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].logger, "tests.logger.one");
    EXPECT_EQ(records[0].level, logging::Level::Debug);
    EXPECT_EQ(records[0].message, "first");
    EXPECT_EQ(records[1].level, logging::Level::Warning);
    EXPECT_EQ(records[1].message, "second");
}

TEST(Logger, DebugRecordsAreNotWantedByDefault) {
    logging::Logger& logger = logging::get_logger("tests.logger.default");
    int delivered = 0;
    logger.set_destination([&delivered](const logging::Record&) { ++delivered; });
    logger.debug("not wanted");
    logger.log(logging::Level::Warning, "wanted");
    logger.set_destination(nullptr);
    // Of a debug and a warning record on a logger whose level was never set, only the warning
    // arrives.
    EXPECT_EQ(delivered, 1);
}

}  // namespace
