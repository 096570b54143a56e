/*
 * Checks that one lock path has one holder at a time and where the lock file is placed for
 * different environments. The fixture gives the test process its own temp folder and remembers
 * XDG_RUNTIME_DIR and TMPDIR, because the path test rewrites both for the whole process; teardown
 * puts them back.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zd {
namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("zd_lock_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        saved_[0] = read("XDG_RUNTIME_DIR");
        saved_[1] = read("TMPDIR");
    }
    void TearDown() override {
        restore("XDG_RUNTIME_DIR", saved_[0]);
        restore("TMPDIR", saved_[1]);
        std::filesystem::remove_all(folder);
    }
    static std::optional<std::string> read(const char* name) {
        const char* value = std::getenv(name);
        // Unset is kept apart from set but empty, so restore() can unset the variable again.
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::filesystem::path folder;

private:
    std::optional<std::string> saved_[2];
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    const std::string path = (folder / "zandrel.lock").string();
    InstanceLock first;
    InstanceLock second;
    ASSERT_TRUE(first.acquire(path));
    EXPECT_FALSE(second.acquire(path));
    first.release();
    EXPECT_TRUE(second.acquire(path));
    {
        InstanceLock third;
        EXPECT_FALSE(third.acquire(path));
    }
    // A released lock can be tried again; it fails now because second still holds the path.
    EXPECT_FALSE(first.acquire(path));
}

TEST_F(InstanceLockTest, LockLivesInTheRuntimeFolderElseInTempWithTheUser) {
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    setenv("TMPDIR", "/elsewhere", 1);
    EXPECT_EQ(instanceLockPath(), "/run/user/1234/zandrel.lock");
    // An empty variable counts like an unset one: the path falls back to TMPDIR, with the user id
    // in the name.
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(instanceLockPath(), "/elsewhere/zandrel-" + std::to_string(getuid()) + ".lock");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    EXPECT_EQ(instanceLockPath(), "/tmp/zandrel-" + std::to_string(getuid()) + ".lock");
}

TEST_F(InstanceLockTest, AFolderWithoutRoomForTheLockDoesNotStopTheEditor) {
    InstanceLock lock;
    // The parent folder does not exist, so no lock file can be made, yet acquire() has to report
    // success.
    EXPECT_TRUE(lock.acquire((folder / "missing" / "zandrel.lock").string()));
}

}  // namespace
}  // namespace zd
