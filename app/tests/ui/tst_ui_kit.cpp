/*
 * Tests the shared UI kit widgets through their public state, accessible names, object names,
 * signals, simulated mouse and keyboard input and some sampled pixels. init gives each test a new
 * 480 by 640 window with a vertical layout, and widgets are parented to it. cleanup deletes the
 * window, taking every child with it, and clears queued dialog answers so one test's leftovers
 * cannot answer the next test's dialogs. The light theme is applied once, without animation,
 * before all tests, so the colour checks run against it.
 */
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/ui/app_bar.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_navigation_bar.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/card.h"
#include "core/ui/carousel.h"
#include "core/ui/circular_progress.h"
#include "core/ui/dialogs.h"
#include "core/ui/drawer.h"
#include "core/ui/entrance_animation.h"
#include "core/ui/form.h"
#include "core/ui/gif_view.h"
#include "core/ui/linear_progress.h"
#include "core/ui/network_image.h"
#include "core/ui/page_indicator.h"
#include "core/ui/text_field.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qmc;

namespace {

// A validator helper that returns message when value is empty or only whitespace, and otherwise a
// null QString meaning valid. For example, "  " gives message and "pw" gives an empty result.
QString requireText(const QString &message, const QString &value)
{
    return value.trimmed().isEmpty() ? message : QString();
}

} // namespace

class UiKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applied once for the whole run so pixel checks compare against light-theme colours.
    void initTestCase() { ThemeApplier::instance().apply(AppTheme::lightTheme(), false); }

    void init()
    {
        m_window = new QWidget;
        m_window->resize(480, 640);
        // The layout is parented to the window and becomes its layout(), so tests add widgets
        // through m_window->layout().
        new QVBoxLayout(m_window);
    }

    void cleanup()
    {
        delete m_window;
        // Dialogs keeps queued answers in static state, so unused ones would otherwise answer the
        // next test's dialogs.
        Dialogs::clearAnswers();
    }

    void busyButtonHidesLabelAndBlocksClicks()
    {
        auto *button = new AppButton(QStringLiteral("Login"), AppButton::Kind::Filled, m_window);
        m_window->layout()->addWidget(button);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The button's label also serves as its accessible name.
        QCOMPARE(button->accessibleName(), QStringLiteral("Login"));
        QSignalSpy clicks(button, &QPushButton::clicked);
        // Kept so the busy state can be checked not to change the button's size.
        const QSize idleSize = button->size();

        // Busy disables the button, so both the mouse click and the Space key are dropped and the
        // spy stays at 0.
        button->setBusy(true);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(button->size(), idleSize);
        // The spinner is white on orange; the label would be white too, so look at the middle,
        // where the label's letters are but the 20-unit circle has its empty centre.
        const QImage busy = button->grab().toImage();
        const QColor centre = busy.pixelColor(busy.width() / 2, busy.height() / 2);
        // The centre must look orange, with high red and low blue, rather than white: the label is
        // hidden and the spinner's ring leaves the centre empty.
        QVERIFY2(centre.red() > 200 && centre.blue() < 120, qPrintable(centre.name()));

        button->setBusy(false);
        QVERIFY(button->isEnabled());
        // Focus is needed for Space to reach the button once busy is over.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
    }

    void busyKeepsAButtonThatWasDisabled()
    {
        AppButton button(QStringLiteral("Save"));
        button.setEnabled(false);
        button.setBusy(true);
        // Leaving busy must restore the enabled state from before busy, not force the button
        // enabled.
        button.setBusy(false);
        QVERIFY(!button.isEnabled());
    }

    void textFieldValidation_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "Please enter email";
        QTest::newRow("no at sign") << "student.example.com"
                                    << "Invalid email";
        QTest::newRow("valid") << "student@example.com"
                               << "";
    }

    void textFieldValidation()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        TextField field(QStringLiteral("Username / Email"));
        field.setIconName(QStringLiteral("person"));
        // An empty value, text without '@' and a valid value give the three outcomes in the data
        // rows; a null QString means valid.
        field.setValidator([](const QString &value) {
            if (value.isEmpty())
                return QStringLiteral("Please enter email");
            return value.contains(QLatin1Char('@')) ? QString() : QStringLiteral("Invalid email");
        });
        field.setText(entry);
        // validate returns true exactly when no message is expected; errorText, the hidden error
        // label and the line edit's "invalid" property must all agree with it.
        QCOMPARE(field.validate(), message.isEmpty());
        QCOMPARE(field.errorText(), message);
        auto *error = field.findChild<QLabel *>(QStringLiteral("fieldError"));
        QCOMPARE(error->isHidden(), message.isEmpty());
        QCOMPARE(field.lineEdit()->property("invalid").toBool(), !message.isEmpty());
        // The field's label becomes the line edit's accessible name.
        QCOMPARE(field.lineEdit()->accessibleName(), QStringLiteral("Username / Email"));
    }

    void messageClearsOnceTheEntryIsFixed()
    {
        TextField field(QStringLiteral("Password"));
        field.setValidator([](const QString &v) { return requireText(QStringLiteral("Please enter password"), v); });
        // The empty field fails first, so a message is showing before typing.
        QVERIFY(!field.validate());
        // Typing real keys clears the message without another validate call.
        QTest::keyClicks(field.lineEdit(), QStringLiteral("secret"));
        QVERIFY(field.errorText().isEmpty());
    }

    void eyeButtonTogglesObscuring()
    {
        auto *field = new TextField(QStringLiteral("Password"), m_window);
        m_window->layout()->addWidget(field);
        field->setObscured(true);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        auto *eye = field->findChild<QToolButton *>(QStringLiteral("eyeButton"));
        QVERIFY(eye);
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        // The eye's geometry is relative to its own parent; shifting it by the line edit's
        // position puts both in one frame, and the eye must lie inside the line edit's area.
        QVERIFY(field->lineEdit()->geometry().contains(eye->geometry().translated(field->lineEdit()->pos())));

        // A click shows the text, and the accessible name switches to the next action.
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->accessibleName(), QStringLiteral("Hide password"));

        // From the keyboard: Tab from the entry reaches the eye, Space toggles it back.
        field->lineEdit()->setFocus();
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
        // Polled because focus moves through the event loop.
        QTRY_VERIFY(eye->hasFocus());
        QTest::keyClick(eye, Qt::Key_Space);
        QVERIFY(field->isObscured());
    }

    void formValidatesEveryFieldAndFocusesTheFirstInvalid()
    {
        auto *email = new TextField(QStringLiteral("Email"), m_window);
        auto *password = new TextField(QStringLiteral("Password"), m_window);
        m_window->layout()->addWidget(email);
        m_window->layout()->addWidget(password);
        email->setValidator([](const QString &v) { return requireText(QStringLiteral("Please enter email"), v); });
        password->setValidator(
            [](const QString &v) { return requireText(QStringLiteral("Please enter password"), v); });
        Form form;
        form.addField(email);
        form.addField(password);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The window is activated so focus requests from the form take effect; without an active
        // window hasFocus stays false.
        m_window->activateWindow();

        email->setText(QStringLiteral("a@b.c"));
        // The form fails because the password is empty, and focus goes to that first invalid
        // field.
        QVERIFY(!form.validate());
        QVERIFY(email->errorText().isEmpty());
        QCOMPARE(password->errorText(), QStringLiteral("Please enter password"));
        QTRY_VERIFY(password->lineEdit()->hasFocus());

        email->setText(QString());
        QVERIFY(!form.validate());
        // Both messages are set, so the form validates every field instead of stopping at the
        // first failure.
        QCOMPARE(email->errorText(), QStringLiteral("Please enter email")); // both report, not just the first
        QCOMPARE(password->errorText(), QStringLiteral("Please enter password"));

        email->setText(QStringLiteral("a@b.c"));
        password->setText(QStringLiteral("pw"));
        QVERIFY(form.validate());
    }

    void noticeShowsOneAtATimeAndGoesAway()
    {
        m_window->show();
        auto *first = BottomNotice::show(m_window, QStringLiteral("Saved"));
        // With no duration given the notice lasts 4000 ms.
        QCOMPARE(first->durationMs(), 4000);
        QCOMPARE(BottomNotice::current(m_window), first);
        // A QPointer becomes null once first is destroyed, so its replacement can be observed by
        // polling.
        QPointer<BottomNotice> replaced = first;
        // The second notice has a red colour and a 300 ms duration, and showing it removes the
        // first.
        auto *second = BottomNotice::show(m_window, QStringLiteral("Error: boom"), Qt::red, 300);
        QTRY_VERIFY(replaced.isNull());
        QCOMPARE(BottomNotice::current(m_window), second);
        QCOMPARE(second->text(), QStringLiteral("Error: boom"));
        QCOMPARE(second->colour(), QColor(Qt::red));
        // Floats at the bottom, inside the window.
        QVERIFY(second->geometry().bottom() < m_window->height());
        // In window coordinates the notice ends inside the window and starts below half its
        // height.
        QVERIFY(second->geometry().top() > m_window->height() / 2);
        // After its 300 ms the notice removes itself and current returns null.
        QTRY_VERIFY(BottomNotice::current(m_window) == nullptr);
    }

    void noticeActionRunsAndDismisses()
    {
        m_window->show();
        int triggered = 0;
        // The action is given as a label plus a callback that counts runs.
        BottomNotice::show(m_window, QStringLiteral("Exam deleted"), {}, 4000, {QStringLiteral("Undo"), [&triggered] {
                                                                                    ++triggered;
                                                                                }});
        auto *action = m_window->findChild<AppButton *>(QStringLiteral("bottomNoticeAction"));
        QVERIFY(action);
        QCOMPARE(action->accessibleName(), QStringLiteral("Undo"));
        // One click runs the callback once and then dismisses the notice.
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(triggered, 1);
        QTRY_VERIFY(BottomNotice::current(m_window) == nullptr);
    }

    void dialogsTakeQueuedAnswers()
    {
        // Answers are consumed in order, so the first confirm gets true and the second false;
        // choose uses its own queued 2.
        Dialogs::setNextAnswer(true);
        Dialogs::setNextAnswer(false);
        Dialogs::setNextChoice(2);
        QVERIFY(Dialogs::confirm(m_window, QStringLiteral("Delete exam?"), QStringLiteral("This cannot be undone.")));
        // lastTitle records the latest dialog's title even when the answer came from the queue.
        QCOMPARE(Dialogs::lastTitle(), QStringLiteral("Delete exam?"));
        QVERIFY(!Dialogs::confirm(m_window, QStringLiteral("Sign out?"), QString()));
        QCOMPARE(Dialogs::choose(m_window, QStringLiteral("Contact"), QString(), {"Call", "Mail", "Close"}), 2);
    }

    void dialogShownAndAnsweredFromTheKeyboard()
    {
        // Without a queued answer the dialog is real: Escape dismisses it as a refusal.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog->findChild<AppButton *>());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Escape counts as a refusal, so confirm returns false.
        QVERIFY(!Dialogs::confirm(m_window, QStringLiteral("Submit?"), QStringLiteral("Submit the exam now?")));
    }

    void progressValues()
    {
        CircularProgress circle;
        QVERIFY(circle.isIndeterminate());
        // Values are clamped to 0..1, so 1.7 gives 1.0 and -0.3 gives 0.0.
        circle.setValue(1.7);
        QCOMPARE(circle.value(), 1.0);
        circle.setValue(-0.3);
        QCOMPARE(circle.value(), 0.0);
        circle.setIndeterminate();
        QVERIFY(circle.isIndeterminate());
        LinearProgress bar;
        bar.setValue(0.25);
        bar.resize(200, 4);
        const QImage drawn = bar.grab().toImage();
        // A quarter filled with the brand blue, the rest the pale track.
        QCOMPARE(drawn.pixelColor(20, 2).rgb(), QColor(0x1E3A8A).rgb());
        QVERIFY(drawn.pixelColor(150, 2).rgb() != QColor(0x1E3A8A).rgb());
    }

    void networkImageLoadsAndFails()
    {
        QTemporaryDir dir;
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const QString path = dir.filePath(QStringLiteral("banner.png"));
        QVERIFY(picture.save(path));

        NetworkImage image;
        QSignalSpy changes(&image, &NetworkImage::statusChanged);
        image.setUrl(QUrl::fromLocalFile(path));
        // Loading is reported right after setUrl; the result comes later, so it is polled.
        QCOMPARE(image.status(), NetworkImage::Status::Loading);
        QTRY_COMPARE(image.status(), NetworkImage::Status::Loaded);
        QCOMPARE(image.image().size(), QSize(40, 20));

        image.setUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))));
        QTRY_COMPARE(image.status(), NetworkImage::Status::Failed);
        // A failed load clears the image, so the earlier 40 by 20 picture does not linger.
        QVERIFY(image.image().isNull());

        QFile junk(dir.filePath(QStringLiteral("junk.png")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        // A file whose bytes are not an image also ends in Failed.
        image.setUrl(QUrl::fromLocalFile(junk.fileName()));
        QTRY_COMPARE(image.status(), NetworkImage::Status::Failed);
    }

    void gifPicturesLoadFromResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << ":/assets/images/Nothing.gif";
        QTest::newRow("offline") << ":/assets/images/200w.gif";
        QTest::newRow("no exams") << ":/assets/images/NOEXAMS.gif";
    }

    void gifPicturesLoadFromResources()
    {
        QFETCH(QString, path);
        GifView view(path);
        QVERIFY(view.isValid());
        // More than one frame shows that the resource decoded as an animation.
        QVERIFY(view.movie()->frameCount() > 1);
        // setDisplayHeight fixes the height at 300, while the width follows from the picture and
        // is only checked to be positive.
        view.setDisplayHeight(300);
        QCOMPARE(view.height(), 300);
        QVERIFY(view.width() > 0);
    }

    void entranceEndsInPlaceAndReleasesTheEffect()
    {
        auto *card = new Card(m_window);
        m_window->layout()->addWidget(card);
        m_window->show();
        // Captured before playing, because the animation must end exactly at this layout place.
        const QRect place = card->geometry();
        QAbstractAnimation *animation
            = EntranceAnimation::play(card, EntranceAnimation::slideFrom(QPointF(-40, 0), 50, 100));
        // The entrance runs through a graphics effect on the card, and finishing must remove it.
        QVERIFY(card->graphicsEffect());
        QSignalSpy finished(animation, &QAbstractAnimation::finished);
        // Waits up to 2000 ms for finished.
        QVERIFY(finished.wait(2000));
        QVERIFY(!card->graphicsEffect());
        QCOMPARE(card->geometry(), place);
    }

    void clickableCardFromKeyboard()
    {
        auto *card = new Card(m_window);
        card->setClickable(true);
        m_window->layout()->addWidget(card);
        m_window->show();
        QSignalSpy clicked(card, &Card::clicked);
        QTest::keyClick(card, Qt::Key_Return);
        QTest::mouseClick(card, Qt::LeftButton);
        // Return and a left click each emit clicked once, for 2 in total.
        QCOMPARE(clicked.count(), 2);
    }

    void appBarTitleAndActions()
    {
        AppBar bar(QStringLiteral("Results"));
        QSignalSpy back(&bar, &AppBar::backRequested);
        bar.setBackVisible(true);
        QToolButton *refresh = bar.addAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
        QCOMPARE(refresh->accessibleName(), QStringLiteral("Refresh"));
        QCOMPARE(bar.title(), QStringLiteral("Results"));
        // appBarLeading is the leading button shown by setBackVisible, and clicking it emits
        // backRequested.
        QTest::mouseClick(bar.findChild<QToolButton *>(QStringLiteral("appBarLeading")), Qt::LeftButton);
        QCOMPARE(back.count(), 1);
    }

    void carouselWrapsAndFollowsSwipesAndKeys()
    {
        auto *carousel = new Carousel(m_window);
        m_window->layout()->addWidget(carousel);
        for (int i = 0; i < 3; ++i)
            carousel->addPage(new QLabel(QString::number(i)));
        carousel->setTransitionDuration(50);
        // Auto advance every 100 ms with 50 ms transitions walks 0, 1, 2 and then wraps to 0,
        // which the two polls below observe.
        carousel->setAutoAdvance(100);
        m_window->show();
        QSignalSpy changes(carousel, &Carousel::currentChanged);
        QTRY_COMPARE(carousel->currentIndex(), 2);
        QTRY_COMPARE(carousel->currentIndex(), 0); // wraps from the last page to the first
        // 0 turns auto advance off so the manual steps below are not overtaken.
        carousel->setAutoAdvance(0);
        // Page 0 at x 0 means the last transition has finished.
        QTRY_VERIFY(carousel->page(0)->x() == 0);

        const QPoint middle = carousel->rect().center();
        // Dragging left by half the width moves to the next page, 0 to 1.
        QTest::mousePress(carousel, Qt::LeftButton, {}, middle);
        QTest::mouseMove(carousel, middle - QPoint(carousel->width() / 2, 0));
        QTest::mouseRelease(carousel, Qt::LeftButton, {}, middle - QPoint(carousel->width() / 2, 0));
        QCOMPARE(carousel->currentIndex(), 1);
        carousel->setFocus();
        // Two Left presses from 1 go to 0 and then wrap to 2.
        QTest::keyClick(carousel, Qt::Key_Left);
        QTest::keyClick(carousel, Qt::Key_Left);
        QCOMPARE(carousel->currentIndex(), 2);
        QTRY_COMPARE(carousel->page(2)->x(), 0);

        PageIndicator markers;
        markers.setCount(3);
        // The indicator follows the carousel, and next from 2 wraps to 0.
        connect(carousel, &Carousel::currentChanged, &markers, &PageIndicator::setCurrentIndex);
        carousel->next();
        QCOMPARE(markers.currentIndex(), 0);
    }

    void drawerOpensAndClosesFromMouseAndKeyboard()
    {
        m_window->show();
        auto *drawer = new Drawer(m_window);
        drawer->setContent(new QLabel(QStringLiteral("Menu")));
        QSignalSpy opened(drawer, &Drawer::opened);
        QSignalSpy closed(drawer, &Drawer::closed);
        // Opening is animated, so opened is awaited before reading the panel.
        drawer->open();
        QVERIFY(opened.wait(2000));
        QWidget *panel = drawer->findChild<QWidget *>(QStringLiteral("drawerPanel"));
        // The panel fills the left Drawer::panelWidth and the full window height.
        QCOMPARE(panel->geometry(), QRect(0, 0, Drawer::panelWidth, m_window->height()));
        // Escape closes the drawer, which is hidden once closed is emitted.
        QTest::keyClick(drawer, Qt::Key_Escape);
        QVERIFY(closed.wait(2000));
        QVERIFY(!drawer->isVisible());

        drawer->open();
        QVERIFY(opened.wait(2000));
        // A click to the right of the panel lands on the backdrop and also closes it.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(Drawer::panelWidth + 50, 100)); // the backdrop
        QVERIFY(closed.wait(2000));
    }

    void bottomNavigationFromKeyboard()
    {
        auto *nav = new BottomNavigationBar(m_window);
        m_window->layout()->addWidget(nav);
        nav->addItem(QStringLiteral("home"), QStringLiteral("Home"));
        nav->addItem(QStringLiteral("assignment"), QStringLiteral("Exams"));
        nav->addItem(QStringLiteral("person"), QStringLiteral("Profile"));
        m_window->show();
        QCOMPARE(nav->currentIndex(), 0);
        QCOMPARE(nav->button(2)->accessibleName(), QStringLiteral("Profile"));
        QSignalSpy changes(nav, &BottomNavigationBar::currentChanged);
        nav->button(0)->setFocus();
        // Left on the first item wraps focus to the last; only Return selects, so exactly one
        // currentChanged follows.
        QTest::keyClick(nav->button(0), Qt::Key_Left); // wraps to the last
        QTRY_VERIFY(nav->button(2)->hasFocus());
        QTest::keyClick(nav->button(2), Qt::Key_Return);
        QCOMPARE(nav->currentIndex(), 2);
        QCOMPARE(changes.count(), 1);
        // A mouse click selects an item directly.
        QTest::mouseClick(nav->button(1), Qt::LeftButton);
        QCOMPARE(nav->currentIndex(), 1);
    }

private:
    QWidget *m_window = nullptr;
};

QTEST_MAIN(UiKitTest)
#include "tst_ui_kit.moc"
