// One layer of the job's layer stack as the main dialog keeps it: its number,
// whether it is a plane, whether it is a user (documentation) layer, and its
// name in the job database (empty when the database gives none). Only
// conductive layers (not user layers) are listed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLayerEntry {
public:
    CLayerEntry() = default;
    CLayerEntry(int number, bool plane, bool userLayer, std::string userName, std::string name = {})
        : layerNumber(number),
          isPlane(plane),
          isUserLayer(userLayer),
          userLayerName(std::move(userName)),
          layerName(std::move(name)) {}
    virtual ~CLayerEntry() = default;

    int layerNumber = 0;
    bool isPlane = false;
    bool isUserLayer = false;
    std::string userLayerName;
    std::string layerName;  // a conductive layer's: "top_copper", "GND_layer", "In2.Cu"
};

using CLayerList = std::vector<std::unique_ptr<CLayerEntry>>;
