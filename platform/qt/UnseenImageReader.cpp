#include "platform/qt/UnseenImageReader.hpp"

#include "core/UnseenOpen.hpp"

namespace sorvane {

UnseenImageReader::UnseenImageReader(const std::string& path) : fd_(openUnseen(path)) {
    // Only named, not opened by its name: the reader takes the format's hint from the suffix.
    file_.setFileName(QFile::decodeName(path.c_str()));
    if (fd_.valid()) (void)file_.open(fd_.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    reader_.setDevice(&file_);
}

} // namespace sorvane
