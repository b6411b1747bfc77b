// The PJL lines that open every print job.
#pragma once

#include "pdev_core.h"

namespace vdra {

// Writes the header and records the paper it announced; always TRUE.
BOOL SendPJLCommands(PDEV_CORE* pdev);
void SendPJLBinding(PDEV_CORE* pdev);

// Whether the BINDING line names the short edge of the sheet: the edge the
// printer turns a duplex sheet over, decided by the binding side, the page
// orientation and whether the layout turns the sheet; always in booklets.
bool PJLBindsOnShortEdge(const PDEV_CORE* pdev);
void SendPJLStaple(PDEV_CORE* pdev);
void SendPJLPunch(PDEV_CORE* pdev);

// The PJL name of a paper code ("LETTER" for codes it does not know).
const char* PjlPaperName(LONG paperCode);

}  // namespace vdra
