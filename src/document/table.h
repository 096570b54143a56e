#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zd {

// The one way a record enters a table: the count grows by one and the template is copied into the new last
// slot, whose index is returned.
template <typename Record>
int32_t appendElement(std::vector<Record>& table, int32_t& count, const Record& templateRecord) {
    table.push_back(templateRecord);
    count = static_cast<int32_t>(table.size());
    return count - 1;
}

// The one way a record leaves a table: the last record moves into slot i, so only the former last record
// changes its index. Removing the last record just drops it. The caller tests i.
template <typename Record>
void removeElement(std::vector<Record>& table, int32_t& count, int32_t i) {
    const auto last = table.size() - 1;
    if (static_cast<std::size_t>(i) != last) table[static_cast<std::size_t>(i)] = std::move(table[last]);
    table.pop_back();
    count = static_cast<int32_t>(table.size());
}

}  // namespace zd
