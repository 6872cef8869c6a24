/*
 * Turns a report's junk groups into flat rows and serves them to QML by role. The static step
 * filters the groups, scales their sizes against each other and reads the selection, without
 * touching the model's own rows. Setting the result stores it, and every read after that comes
 * from the stored rows, so a changed report or selection shows only once fresh rows are built and
 * set.
 */
#include "app/diskclean/JunkGroupList.hpp"

#include <utility>

#include "core/RawEnum.hpp"
#include "scanning/JunkListing.hpp"
#include "scanning/JunkSelection.hpp"

namespace sorvane {
namespace {

// The length is passed along because a string view need not end in a null byte.
QString rawText(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

std::vector<JunkGroupList::Row>
JunkGroupList::rowsFor(const std::vector<JunkGroup>& groups,
                       const std::unordered_set<std::string>& deselectedRules) {
    const std::vector<JunkGroup> visible = JunkListing::visibleGroups(groups);
    // Only visible groups count here, so a hidden large group cannot shrink the listed bars. With
    // 300, 150 and 0 bytes available the fractions are 1.0, 0.5 and 0; if all are 0, the divisor
    // of 1 avoids 0/0.
    std::int64_t largest = 0;
    for (const JunkGroup& group : visible) largest = std::max(largest, group.availableBytes().bytes);
    const double divisor = largest < 2 ? 1.0 : static_cast<double>(largest);

    std::vector<Row> rows;
    rows.reserve(visible.size());
    for (const JunkGroup& group : visible) {
        const ByteCount available = group.availableBytes();
        rows.push_back(Row{
            .ruleId = group.rule.id,
            .category = group.rule.category,
            .safety = group.rule.safety,
            .unreadable = group.unreadable,
            .availableBytes = available,
            .fraction = static_cast<double>(available.bytes) / divisor,
            .selected = JunkSelection::isGroupSelected(group, deselectedRules),
            .itemCount = static_cast<int>(group.items.size()),
        });
    }
    return rows;
}

void JunkGroupList::setRows(std::vector<Row> rows) { replaceRows(rows_, std::move(rows), &Row::ruleId); }

int JunkGroupList::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant JunkGroupList::data(const QModelIndex& index, int role) const {
    // Turns away invalid or out-of-range indexes, so the row number can index the vector directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ruleIdRole: return QString::fromStdString(row.ruleId);
    case categoryRole: return rawText(toRaw(row.category));
    case safetyRole: return rawText(toRaw(row.safety));
    case unreadableRole: return row.unreadable;
    case availableBytesRole: return QVariant::fromValue<qint64>(row.availableBytes.bytes);
    case fractionRole: return row.fraction;
    case selectedRole: return row.selected;
    case itemCountRole: return row.itemCount;
    default: return {};
    }
}

QHash<int, QByteArray> JunkGroupList::roleNames() const {
    return {
        {ruleIdRole, "ruleId"},
        {categoryRole, "category"},
        {safetyRole, "safety"},
        {unreadableRole, "unreadable"},
        {availableBytesRole, "availableBytes"},
        {fractionRole, "fraction"},
        {selectedRole, "selected"},
        {itemCountRole, "itemCount"},
    };
}

} // namespace sorvane
