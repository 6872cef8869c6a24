#include "platform/qt/UnseenImageReader.hpp"

#include "core/UnseenOpen.hpp"

namespace sorvane {

UnseenImageReader::UnseenImageReader(const std::string& path) {
    // Only named, not opened by its name: the reader takes the format's hint from the suffix.
    file_.setFileName(QFile::decodeName(path.c_str()));
    UniqueFd fd = openUnseen(path);
    // The file takes the descriptor over only once it opened on it.
    if (fd.valid() && file_.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        (void)fd.release();
    reader_.setDevice(&file_);
}

} // namespace sorvane
