#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/kit/RowListModel.hpp"
#include "core/ByteCount.hpp"
#include "core/Category.hpp"
#include "scanning/JunkGroup.hpp"

namespace sorvane {

// The groups the junk page lists, one row per visible group in report order, with what the list needs to
// lay them out without reading the report: enumerations as their raw texts.
class JunkGroupList : public RowListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        ruleIdRole = Qt::UserRole + 1,
        categoryRole,
        safetyRole,
        unreadableRole,
        availableBytesRole,
        // Of the largest group's available bytes, for the size bar.
        fractionRole,
        selectedRole,
        itemCountRole,
    };

    struct Row {
        std::string ruleId;
        Category category = Category::userCaches;
        SafetyLevel safety = SafetyLevel::regenerable;
        bool unreadable = false;
        ByteCount availableBytes;
        double fraction = 0;
        bool selected = true;
        int itemCount = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using RowListModel::RowListModel;

    // The visible groups of a report's groups. Fractions divide by the largest available bytes, or by 1
    // when that is below 2, so a list of empty groups draws no bar longer than its minimum.
    [[nodiscard]] static std::vector<Row> rowsFor(const std::vector<JunkGroup>& groups,
                                                  const std::unordered_set<std::string>& deselectedRules);

    // Rows with the same ids in the same order change in place, so the delegates and their state stay;
    // any other change resets the list.
    void setRows(std::vector<Row> rows);
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> rows_;
};

} // namespace sorvane
