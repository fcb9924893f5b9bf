// Which platform table a front end runs on, from its command line.
#pragma once

#include <string>

struct PlatformChoice {
    std::string machineFile;  // --machine FILE: a simulated machine
    std::string rootDir;      // --root DIR: a copied Linux tree
};

// Prepares and selects the table, and the hosted platform's extras beside
// it: the simulated machine when machineFile is set (with the hosted answers
// a capture holds), a copied tree when rootDir is set, the live machine
// otherwise. False, with a message for the user, when it cannot be used.
// Whether it gives details is known only then (platformGivesDetails).
bool selectPlatform(const PlatformChoice& choice, std::string* message);
