// The startup list the application shows, for this machine's own folders: one line per item,
// "STATUS<TAB>LABEL<TAB>FILE". The booted-container test reads it beside the helper's answers.
#include <cstdlib>
#include <iostream>
#include <memory>

#include "scanning/CodeSignatureInspector.hpp"
#include "scanning/StartupItemScanner.hpp"

int main() {
    using sorvane::StartupItem;
    const char* home = std::getenv("HOME");
    const sorvane::StartupItemScanner scanner(home != nullptr ? home : "/",
                                              std::make_shared<sorvane::CodeSignatureInspector>());
    for (const auto& item : scanner.scan()) {
        const char* status = item.status == StartupItem::Status::broken       ? "broken"
                             : item.status == StartupItem::Status::suspicious ? "suspicious"
                                                                              : "ok";
        std::cout << status << '\t' << item.label << '\t' << item.plistPath << '\n';
    }
    return 0;
}
