// A small stand-in for the system registry: a tree of keys with string values,
// read through one process-wide interface. On Linux nothing is registered: the
// process store starts empty, and tests (or a desktop host that keeps such
// settings elsewhere) fill it or install a registry of their own.
//
// Key paths use "\" between names, as in "SOFTWARE\Vantrix\Simulation
// Software"; names of keys and values compare without regard to letter case,
// and come back spelt as they were stored.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class eRegistryRoot { LocalMachine, CurrentUser };

class IRegistry {
public:
    virtual ~IRegistry() = default;
    // True when the key exists and can be opened for reading.
    virtual bool KeyExists(eRegistryRoot root, std::string_view keyPath) const = 0;
    // The names of the key's direct subkeys, in no particular order; false
    // when the key is absent or its subkeys cannot be enumerated.
    virtual bool EnumSubkeys(eRegistryRoot root, std::string_view keyPath,
                             std::vector<std::string>& names) const = 0;
    // The text of the key's string value `valueName`; nothing when the key or
    // the value is absent.
    virtual std::optional<std::string> QueryString(eRegistryRoot root, std::string_view keyPath,
                                                   std::string_view valueName) const = 0;
};

// A registry held in memory.
class MemoryRegistry : public IRegistry {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;

    bool KeyExists(eRegistryRoot root, std::string_view keyPath) const override;
    bool EnumSubkeys(eRegistryRoot root, std::string_view keyPath,
                     std::vector<std::string>& names) const override;
    std::optional<std::string> QueryString(eRegistryRoot root, std::string_view keyPath,
                                           std::string_view valueName) const override;

    // Creates the key and its missing parents.
    void CreateKey(eRegistryRoot root, std::string_view keyPath);
    // Creates the key as needed and sets the value.
    void SetString(eRegistryRoot root, std::string_view keyPath, std::string_view valueName,
                   std::string_view value);
    // Removes the key with everything below it; false when it did not exist.
    bool DeleteKey(eRegistryRoot root, std::string_view keyPath);
    // Removes every key.
    void Clear();

private:
    struct Node;
    std::unique_ptr<Node> roots_[2];
};

// The registry in use: the one installed with SetRegistry, else the process
// store.
const IRegistry& GetRegistry();

// Installs a registry (nullptr goes back to the process store) and returns
// the one installed before, nullptr for the process store.
const IRegistry* SetRegistry(const IRegistry* registry);

// The process store, empty until someone fills it.
MemoryRegistry& ProcessRegistry();

}  // namespace qm
