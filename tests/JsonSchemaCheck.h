// A minimal JSON Schema check for the reports the programs write: required
// members, types, enums and constants, items and closed objects, which is
// what the schemas in docs/ use.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qm::test {

// Walks a value and its schema side by side and records a test failure for each mismatch. `where`
// is the path of the value and grows by ".name" or "[i]" at each recursion, so a failure deep in a
// report says which member it is about. A keyword that is not looked up here, such as "pattern" or
// "minimum", has no effect, so a schema that relies on one passes unchecked.
inline void CheckAgainstSchema(const nlohmann::json& value, const nlohmann::json& schema,
                               const std::string& where) {
    if (schema.contains("type")) {
        std::vector<std::string> types;
        if (schema["type"].is_array())
            types = schema["type"].get<std::vector<std::string>>();
        else
            types = {schema["type"].get<std::string>()};
        // The test goes by how the number is stored: a parsed 5 is an "integer" and also a
        // "number", while 5.0 is a "number" alone.
        auto is = [&](const std::string& t) {
            return (t == "object" && value.is_object()) || (t == "array" && value.is_array()) ||
                   (t == "string" && value.is_string()) || (t == "integer" && value.is_number_integer()) ||
                   (t == "number" && value.is_number()) || (t == "boolean" && value.is_boolean()) ||
                   (t == "null" && value.is_null());
        };
        bool ok = false;
        for (const std::string& t : types) ok = ok || is(t);
        // ASSERT returns from this call alone: the members of a value of the wrong type are not
        // looked at, but the caller's loop goes on with its siblings.
        ASSERT_TRUE(ok) << where << " has the wrong type: " << value.dump();
    }
    if (schema.contains("enum")) {
        bool found = false;
        for (const nlohmann::json& e : schema["enum"]) found = found || e == value;
        EXPECT_TRUE(found) << where << " = " << value.dump() << " is not one of " << schema["enum"].dump();
    }
    if (schema.contains("const")) {
        EXPECT_EQ(value, schema["const"])
            << where << " = " << value.dump() << " is not " << schema["const"].dump();
    }
    if (value.is_object()) {
        for (const nlohmann::json& name : schema.value("required", nlohmann::json::array()))
            EXPECT_TRUE(value.contains(name.get<std::string>())) << where << " lacks " << name;
        // Without "properties" this is an empty object, so each member falls through to the
        // additionalProperties test below.
        const nlohmann::json properties = schema.value("properties", nlohmann::json::object());
        for (const auto& [name, member] : value.items()) {
            if (properties.contains(name))
                CheckAgainstSchema(member, properties[name], where + "." + name);
            else
                EXPECT_TRUE(schema.value("additionalProperties", true))
                    << where << " has the unknown member " << name;
        }
    }
    if (value.is_array() && schema.contains("items"))
        for (size_t i = 0; i < value.size(); ++i)
            CheckAgainstSchema(value[i], schema["items"], where + "[" + std::to_string(i) + "]");
}

}  // namespace qm::test
