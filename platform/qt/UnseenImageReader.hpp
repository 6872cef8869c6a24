#pragma once

#include <string>

#include <QFile>
#include <QImageReader>

#include "core/UniqueFd.hpp"

namespace sorvane {

// An image reader on a file opened with `openUnseen`: looking at a photo does not make it look recently
// used. The format is found as by a reader on the path. A file that does not open reads as an invalid image.
class UnseenImageReader {
public:
    explicit UnseenImageReader(const std::string& path);
    Q_DISABLE_COPY_MOVE(UnseenImageReader)

    QImageReader& operator*() { return reader_; }
    QImageReader* operator->() { return &reader_; }

private:
    // Outlives the file, which reads through it.
    UniqueFd fd_;
    QFile file_;
    QImageReader reader_;
};

} // namespace sorvane
