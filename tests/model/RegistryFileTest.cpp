/*
 * Checks that the lock path swaps only the last extension for .lock, and gains it where there is
 * none.
 */
#include "RegistryFile.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistryFileTest, LockFileTakesTheRegistrysName)
{
    EXPECT_EQ(RegistryFile::lockFilePath("/a/projects.json"), "/a/projects.lock");
    EXPECT_EQ(RegistryFile::lockFilePath("/a/list.v2.json"), "/a/list.v2.lock");
    EXPECT_EQ(RegistryFile::lockFilePath("/a/registry"), "/a/registry.lock");
}

}
