#pragma once

/** The property of a check box bound by a Binder whose field's NULL means
 *  "no": set true, the box shows NULL clear (two-state) and keeps the field
 *  NULL while it is left clear. Without it NULL shows partly checked. */
inline constexpr const char *NuloDesmarcado = "NuloDesmarcado";
