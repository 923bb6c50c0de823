/*
 * Checks the in-memory registry store and the process-wide access point that hands out the current
 * store. The first test fills a local MemoryRegistry, then queries, lists, replaces and deletes
 * under paths spelled in other letter cases. The second installs a local store through SetRegistry
 * and takes it out again; that last step has to come before the local object goes out of scope, or
 * GetRegistry would refer to a destroyed store.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qm::eRegistryRoot;

TEST(MemoryRegistry, KeysAndValuesIgnoreLetterCaseButKeepSpelling) {
    qm::MemoryRegistry registry;
    registry.SetString(eRegistryRoot::LocalMachine, "SOFTWARE\\Vantrix\\Simulation Software\\7.0",
                       "Install Location", "/opt/vantrix7");
    // The other spelling and the trailing backslash must still lead to the existing parent, so
    // that 10.0 lands beside 7.0 in the listing below.
    registry.CreateKey(eRegistryRoot::LocalMachine, "Software\\VANTRIX\\simulation software\\10.0\\");

    EXPECT_TRUE(registry.KeyExists(eRegistryRoot::LocalMachine, "software\\vantrix"));
    // Doubled and trailing separators add no empty key names: this is the same path as
    // SOFTWARE\Vantrix.
    EXPECT_TRUE(registry.KeyExists(eRegistryRoot::LocalMachine, "SOFTWARE\\\\Vantrix\\"));
    EXPECT_FALSE(registry.KeyExists(eRegistryRoot::CurrentUser, "SOFTWARE\\Vantrix"));
    EXPECT_EQ(registry.QueryString(eRegistryRoot::LocalMachine, "software\\vantrix\\SIMULATION SOFTWARE\\7.0",
                                   "install location"),
              "/opt/vantrix7");
    // The key exists but has no such value, which gives nullopt rather than an empty string.
    EXPECT_EQ(registry.QueryString(eRegistryRoot::LocalMachine,
                                   "SOFTWARE\\Vantrix\\Simulation Software\\10.0", "Install Location"),
              std::nullopt);

    // The old entry must vanish, as EnumSubkeys replaces the content of the vector; for a missing
    // key it returns false and still empties it.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(
        registry.EnumSubkeys(eRegistryRoot::LocalMachine, "SOFTWARE\\Vantrix\\Simulation Software", names));
    // Sorted so that the check does not depend on the order of listing; as text, "10.0" comes
    // before "7.0".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"10.0", "7.0"}));
    EXPECT_FALSE(registry.EnumSubkeys(eRegistryRoot::LocalMachine, "SOFTWARE\\Missing", names));
    EXPECT_TRUE(names.empty());

    // Setting a value again replaces it; deleting a key removes what is below it.
    registry.SetString(eRegistryRoot::LocalMachine, "software\\vantrix\\simulation software\\7.0",
                       "INSTALL LOCATION", "/opt/v7");
    EXPECT_EQ(registry.QueryString(eRegistryRoot::LocalMachine, "SOFTWARE\\Vantrix\\Simulation Software\\7.0",
                                   "Install Location"),
              "/opt/v7");
    EXPECT_TRUE(registry.DeleteKey(eRegistryRoot::LocalMachine, "software\\vantrix"));
    EXPECT_FALSE(registry.DeleteKey(eRegistryRoot::LocalMachine, "software\\vantrix"));
    EXPECT_FALSE(registry.DeleteKey(eRegistryRoot::LocalMachine, ""));
    EXPECT_FALSE(
        registry.KeyExists(eRegistryRoot::LocalMachine, "SOFTWARE\\Vantrix\\Simulation Software\\7.0"));
    EXPECT_TRUE(registry.KeyExists(eRegistryRoot::LocalMachine, "SOFTWARE"));
}

TEST(Registry, ProcessStoreStartsEmptyAndCanBeReplaced) {
    EXPECT_EQ(&qm::GetRegistry(), &qm::ProcessRegistry());
    std::vector<std::string> names;
    // An empty path names the root itself, which exists without any keys.
    EXPECT_TRUE(qm::GetRegistry().EnumSubkeys(eRegistryRoot::LocalMachine, "", names));
    EXPECT_TRUE(names.empty());

    qm::MemoryRegistry own;
    own.CreateKey(eRegistryRoot::CurrentUser, "Software\\Quillmark");
    // The result is the store installed before, with null standing for the process store.
    EXPECT_EQ(qm::SetRegistry(&own), nullptr);
    EXPECT_TRUE(qm::GetRegistry().KeyExists(eRegistryRoot::CurrentUser, "software\\quillmark"));
    EXPECT_EQ(qm::SetRegistry(nullptr), &own);
    EXPECT_FALSE(qm::GetRegistry().KeyExists(eRegistryRoot::CurrentUser, "software\\quillmark"));
}

}  // namespace
