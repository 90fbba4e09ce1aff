#pragma once
// The download without a window: identifies the instrument (searching the ports unless one is
// named), receives the image and writes it raw, as the dialog's hidden save would, with its origin
// file beside it (imageorigin.h). Progress and messages go to stderr. Nobody can press Cancel here:
// 10 seconds without a character end it. Nothing is written unless the download completed.

#include "comload/core/instrumentimage.h"

#include <QString>

namespace comload {

constexpr int kHeadlessIdleLimitMs = 10000;

// The download alone: true with `image` filled when it completed.
bool ReceiveImage(const QString& port, InstrumentImage& image,
                  int idleLimitMs = kHeadlessIdleLimitMs);

// 0 on success, 1 on any failure.
int RunReceive(const QString& imagePath, const QString& port,
               int idleLimitMs = kHeadlessIdleLimitMs);

} // namespace comload
