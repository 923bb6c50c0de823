// One user (documentation) layer of the job settings database.
#pragma once

#include <optional>
#include <string>
#include <utility>

class CWorvelUserLayer {
public:
    CWorvelUserLayer() = default;
    CWorvelUserLayer(std::optional<int> number, std::optional<std::string> name)
        : number_(number), name_(std::move(name)) {}

    // kWorvelOk, or kWorvelNoValue when the record holds no usable value.
    int GetNumber(int& number) const;
    int GetName(std::string& name) const;

private:
    std::optional<int> number_;
    std::optional<std::string> name_;
};
