// Which platform table a front end runs on, from its command line.
#pragma once

#include <string>

struct PlatformChoice {
    std::string machineFile;  // --machine FILE: a simulated machine
    std::string rootDir;      // --root DIR: a copied Linux tree
};

// Prepares and selects the table, and the hosted platform's extras beside
// it: the simulated machine when machineFile is set, a copied tree when
// rootDir is set, the live machine otherwise. False, with a message for the
// user, when it cannot be used.
bool selectPlatform(const PlatformChoice& choice, std::string* message);

// Whether the table that choice selects gives the system's details of each
// node (a live or copied Linux tree does; a simulated machine does not).
bool choiceGivesDetails(const PlatformChoice& choice);
