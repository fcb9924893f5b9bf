// A run of the details as `vorlank-dump --root DIR --json --details` makes
// it, for the tests of the kernel's details and of the decoded view.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The nodes of the dump, with their details, from a run in an empty working
// folder; betweenScanAndDetails runs where the view of the scan is still
// open, readDetails reads them (readDetailsOfNodes unless told).
nlohmann::json detailsDump(const std::string& rootDir, void (*betweenScanAndDetails)() = nullptr,
                           void (*readDetails)() = nullptr);

// The details of the node of that kind whose port path (bus, for a
// controller) is `where`.
nlohmann::json detailsAt(const nlohmann::json& nodes, const std::string& kind, const nlohmann::json& where);
