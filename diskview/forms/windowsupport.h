#pragma once
// What the small windows share: the logo and the animated pictures of the connection guide.
// The guide's pictures are read from the current folder by their names and, where absent there,
// from the pictures built into the program, so that the guide works wherever it is started.

#include <QPixmap>
#include <QString>

namespace diskview {

QPixmap LogoPicture();

// The file that holds a guide picture ("conn.gmm" ...): the name itself when the current folder
// has it, else the built-in picture.
QString GuidePicturePath(const QString& name);

} // namespace diskview
