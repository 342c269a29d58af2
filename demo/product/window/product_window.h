// The demo product's only window: its name, version and installation folder.
#pragma once

#include <QString>
#include <QWidget>

namespace demo::product {

class ProductWindow : public QWidget {
  public:
    // installFolder is shown as the folder the program runs from.
    explicit ProductWindow(const QString& installFolder);
};

}  // namespace demo::product
