/*
 * Keeps the options and the selected text, and derives the index from both, so either setter can
 * move it.
 */
#include "app/settings/SegmentedChoice.hpp"

namespace sorvane {

void SegmentedChoice::setOptions(const QStringList& value) {
    if (options_ == value) return;
    // Read before the list is replaced: with "b" selected, going from [a, b] to [b] moves the
    // index from 1 to 0.
    const int before = selectedIndex();
    options_ = value;
    emit optionsChanged();
    if (selectedIndex() != before) emit selectedIndexChanged();
}

void SegmentedChoice::setSelection(const QString& value) {
    if (selection_ == value) return;
    const int before = selectedIndex();
    selection_ = value;
    emit selectionChanged();
    if (selectedIndex() != before) emit selectedIndexChanged();
}

void SegmentedChoice::press(const QString& option) {
    if (option != selection_) emit picked(option);
}

} // namespace sorvane
