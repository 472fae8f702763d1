/*
 * Implements name copying and log-file ownership for the base processor; an attached file is
 * closed only while logging is on, on destruction or when another file replaces it.
 */
#include "analysis/CPluginProcessor.h"

#include <algorithm>
#include <cstring>

CPluginProcessor::~CPluginProcessor() {
    if (logEnabled_ && logFile_ != nullptr) std::fclose(logFile_);
}

void CPluginProcessor::CopyName(char* buffer, std::size_t size) const {
    if (buffer == nullptr || size == 0) return;
    const char* name = Name();
    // Cutting at size - 1 leaves room for the terminator, so a buffer of size 1 receives only the
    // zero.
    const std::size_t length = std::min(std::strlen(name), size - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

void CPluginProcessor::AttachLogFile(std::FILE* file) {
    if (logEnabled_ && logFile_ != nullptr && logFile_ != file) std::fclose(logFile_);
    logFile_ = file;
    logEnabled_ = file != nullptr;
}
