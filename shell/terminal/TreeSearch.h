// Search over the whole tree: item texts, reports and the kernel's facts,
// case-insensitive, as the terminal shows them (escapes included),
// collapsed items too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "shell/terminal/DisplayText.h"

struct TextMatch {
    std::size_t start, length;  // in characters of the row
};

// Where needle occurs in row, ignoring case; none for an empty needle.
std::vector<TextMatch> matchesInRow(const std::wstring& row, const std::wstring& needle);

// Whether an item's text, one of its report's labels or values, its IDs
// ("0627:0001") or one of its details' labels or values holds needle,
// ignoring case.
bool itemMatches(TreeItem item, const std::wstring& needle, ByteEncoding encoding);

// The next item after `from` in tree order (backward: the previous one),
// going round past the end, that matches and that skipItem does not rule
// out; `from` itself comes last. 0 when none.
TreeItem findMatchingItem(TreeItem from, bool backward, const std::wstring& needle, ByteEncoding encoding,
                          bool (*skipItem)(TreeItem));

// Every item, parents before their children, closed ones' too.
std::vector<TreeItem> itemsInTreeOrder();

// The next item after `from` in tree order (backward: the previous one) that
// is wanted, going round past the end; `from` itself comes last. 0 when none.
TreeItem findItemInTreeOrder(TreeItem from, bool backward, const std::function<bool(TreeItem)>& wanted);
