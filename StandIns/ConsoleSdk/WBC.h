#pragma once
// Stand-in for the Balance Board weight correction library (WBC).
#include "ConsoleSdk/KPAD.h"

#define WBC_ERROR_NONE 0
#define WBC_ERROR_FAILED (-1)

extern "C" {

// Corrects a total weight in kg for temperature and gravity with the board's raw status; WBC_ERROR_NONE and
// the corrected weight on success.
int32_t WBCGetTGCWeight(double weight, double* corrected, const KPADUnifiedWpadStatus* status);

}  // extern "C"
