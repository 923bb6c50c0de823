// One layer of the job's layer stack as the main dialog keeps it: its number,
// whether it is a plane, whether it is a user (documentation) layer, and a
// user layer's name. Only conductive layers (not user layers) are listed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLayerEntry {
public:
    CLayerEntry() = default;
    CLayerEntry(int number, bool plane, bool userLayer, std::string userName)
        : layerNumber(number), isPlane(plane), isUserLayer(userLayer), userLayerName(std::move(userName)) {}
    virtual ~CLayerEntry() = default;

    int layerNumber = 0;
    bool isPlane = false;
    bool isUserLayer = false;
    std::string userLayerName;
};

using CLayerList = std::vector<std::unique_ptr<CLayerEntry>>;
