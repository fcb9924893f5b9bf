// The checks themselves, one file each; checkScan runs them in turn.
#pragma once

#include <string>

#include "descriptors/decoding/DecodedDescriptors.h"

#include "shell/checks/Findings.h"

void checkSpeeds(const ScanFacts& facts, ScanChecks& checks);
void checkDrivers(const ScanFacts& facts, ScanChecks& checks);
void checkPower(const ScanFacts& facts, ScanChecks& checks);
void checkPorts(const ScanFacts& facts, ScanChecks& checks);
void checkBandwidth(const ScanFacts& facts, ScanChecks& checks);
void checkDescriptors(const ScanFacts& facts, ScanChecks& checks);

// What the checks' texts share.
void addFinding(ScanChecks& checks, const NodeFacts& node, Severity severity, const char* code, std::string finding,
                std::string hint);
// "480 Mb/s", "1.5 Mb/s", "5 Gb/s".
std::string speedText(double mbps);
// "1-4.2", or the node's number where it has no port path.
std::string whereText(const NodeFacts& node);
// "bus 3" on Linux, else the controller's path.
std::string busText(const NodeFacts& controller);
