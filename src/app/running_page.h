// The running page: the slideshow above the progress bar and its label.
#pragma once

#include <QString>
#include <string>

#include "app/slideshow.h"
#include "skin/toolkit/skin_window.h"

class RunningPage {
  public:
    explicit RunningPage(skin::SkinWindow& window);

    // The window's background for a run, and the label at 0 %.
    void prepareForRun();
    // The language's progress template ("Installing... %0.f%%" and the like).
    void setProgressTemplate(std::string progressTemplate);
    void showProgress(float percent);
    // A line in the label's place of the percent.
    void showText(const QString& text);
    // The bar back at its start, for "Try again".
    void resetBar();

    Slideshow& slideshow() { return m_slideshow; }

  private:
    skin::SkinWindow& m_window;
    Slideshow m_slideshow;
    std::string m_progressTemplate;
};
