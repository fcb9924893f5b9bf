#include "lookup/FailureLines.h"

#include "lookup/SystemErrorText.h"
#include "model/NodeTable.h"

void appendErrorLine(std::uint32_t lastError) { appendReportLine(describeSystemError(lastError), ""); }

void appendFailureLines(const std::string& message, std::uint32_t lastError) {
    appendReportLine(message, "");
    appendErrorLine(lastError);
}
