// One conductive layer of the job settings database, as read by CWorvel.
#pragma once

#include <optional>
#include <string>
#include <utility>

// Layer types as the database stores them.
enum eWorvelLayerType : int {
    kWorvelLayerPlane = 0,
    kWorvelLayerSignal = 1,
};

class CWorvelLayer {
public:
    CWorvelLayer() = default;
    CWorvelLayer(std::optional<int> number, std::optional<int> type, std::string name)
        : number_(number), type_(type), name_(std::move(name)) {}

    // Each returns kWorvelOk and fills its argument, or kWorvelNoValue when
    // the record holds no usable value. The type is returned as stored: other
    // values than the two types above are the caller's to judge.
    int GetNumber(int& number) const;
    int GetType(int& type) const;
    int GetName(std::string& name) const;

private:
    std::optional<int> number_;
    std::optional<int> type_;
    std::string name_;
};
