/*
 * Serves prepared junk rows to QML: setRows hands a new set to replaceRows, which tells rows apart
 * by their key, and data answers each role from the stored row without formatting anything.
 */
#include "app/diskclean/JunkItemList.hpp"

#include <utility>

#include "app/model/TextFormatting.hpp"

namespace sorvane {

void JunkItemList::setRows(std::vector<Row> rows) { replaceRows(rows_, std::move(rows), &Row::key); }

int JunkItemList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant JunkItemList::data(const QModelIndex& index, int role) const {
    // An index that is invalid or past the last row gets an empty QVariant, so the cast and the
    // subscript below stay in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case keyRole: return QString::fromStdString(row.key);
    case nameRole: return row.name;
    case pathTextRole: return row.pathText;
    case sizeTextRole: return row.sizeText;
    case inUseRole: return row.inUse;
    case checkedRole: return row.checked;
    case checkableRole: return row.checkable;
    default: return {};
    }
}

QHash<int, QByteArray> JunkItemList::roleNames() const {
    return {
        {keyRole, "key"},
        {nameRole, "name"},
        {pathTextRole, "pathText"},
        {sizeTextRole, "sizeText"},
        {inUseRole, "inUse"},
        {checkedRole, "checked"},
        {checkableRole, "checkable"},
    };
}

} // namespace sorvane
