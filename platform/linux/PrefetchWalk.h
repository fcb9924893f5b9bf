// The walk of sysfs that gives the prefetch its jobs: every device in the
// order the scan reaches it, with the requests the scan will send it.
#pragma once

// Threads at a time: enough for the devices of a few hubs to answer at once,
// few enough that a machine with hundreds of devices starts no more.
inline constexpr unsigned defaultPrefetchThreads = 16;
// 0: nothing is sent ahead (the scan asks every device itself).
extern unsigned prefetchThreadLimit;

// Begins the prefetch of a scan of the live tree (a copied tree is never
// sent a request) and adds a job for every device, walking the buses in
// order and each hub's ports in order, depth first, as the scan does.
void prefetchScanRequests();
