"""The guest's timing files and the rows of the report's tables.

A timing file has one line a run: name, round, microseconds and exit status,
tab-separated (bench_runner.cpp and guest-plugs write them).
"""

import pathlib
import statistics


def readTimes(path: pathlib.Path, measuredOnly: bool = False):
    """The names in their first order, the milliseconds by name and the failed
    runs by name. measuredOnly leaves out a failed run's time: it is no
    measurement (a screen that never showed) rather than a run that failed."""
    times, failures, order = {}, {}, []
    if not path.exists():
        return order, times, failures
    for line in path.read_text().splitlines():
        name, _, microseconds, status = line.split("\t")
        if name not in order:
            order.append(name)
        if status != "0":
            failures[name] = failures.get(name, 0) + 1
            if measuredOnly:
                continue
        times.setdefault(name, []).append(int(microseconds) / 1000)
    return order, times, failures


def tableHeader(first: str) -> str:
    return f"{first:36} {'runs':>4} {'min ms':>9} {'median ms':>10} {'max ms':>9}"


def timeRow(name: str, values: list) -> str:
    """Runs, min, median and max; dashes where nothing was measured."""
    if not values:
        return f"{name:36} {0:4} {'-':>9} {'-':>10} {'-':>9}"
    return (f"{name:36} {len(values):4} {min(values):9.1f} {statistics.median(values):10.1f} "
            f"{max(values):9.1f}")


def failedNote(failures: dict, name: str) -> str:
    return f"  ({failures[name]} failed)" if name in failures else ""
