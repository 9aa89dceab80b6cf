#pragma once

#include <QImage>

// The drawings themselves. Each animated picture is a function of a phase in [0, 1) so that the
// loop closes without a jump.
namespace PicturePainter {

QImage logo(int size);
QImage emptyBox(double phase); // "nothing here" picture, 400 x 300 on white
QImage offline(double phase); // "no connection" picture, 200 x 200 on white
QImage noExams(double phase); // "no upcoming exams" picture, 400 x 300 on white

} // namespace PicturePainter
