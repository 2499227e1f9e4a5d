/*
 * Implements Avahi's poll interface with Qt objects. A watch turns its wanted events into socket
 * notifiers; when one fires, the descriptor is polled again and the callback gets the events
 * found. A timeout turns an absolute time into the delay of a single-shot timer. Both carry the
 * inCallback and freed marks, which put off destruction while their callback runs.
 */
#include "AvahiPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <poll.h>
#include <sys/time.h>

// Avahi may free a watch or a timeout from inside its own callback. The
// callback then only marks it freed, and whoever called the callback lets
// go of it once the callback has returned. The Qt objects are handed to the
// event loop to delete, since one may be in the middle of emitting.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted {};
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    std::unique_ptr<QSocketNotifier> reading;
    std::unique_ptr<QSocketNotifier> writing;
    // The events being delivered, for watchGetEvents; 0 outside the callback.
    int happened = 0;
    bool inCallback = false;
    bool freed = false;
};

struct AvahiTimeout {
    std::unique_ptr<QTimer> timer;
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    bool inCallback = false;
    bool freed = false;
};

namespace {

template<typename T>
void release(std::unique_ptr<T> &object)
{
    if (!object)
        return;
    // The connected lambdas hold a bare pointer to the watch or timeout that is about to be
    // deleted, while the Qt object lives on until the event loop deletes it.
    object->disconnect();
    object->setParent(nullptr);
    object.release()->deleteLater();
}

void destroy(AvahiWatch *watch)
{
    // The notifier is deleted only later, and must not go on watching a descriptor that Avahi may
    // have closed by then.
    if (watch->reading)
        watch->reading->setEnabled(false);
    if (watch->writing)
        watch->writing->setEnabled(false);
    release(watch->reading);
    release(watch->writing);
    delete watch;
}

void destroy(AvahiTimeout *timeout)
{
    timeout->timer->stop();
    release(timeout->timer);
    delete timeout;
}

// What the descriptor has of what the watch asked for, now; errors and
// hang-ups always count, as poll(2) reports them whatever was asked.
int pending(const AvahiWatch *watch)
{
    pollfd entry {watch->fd, short(watch->wanted & (POLLIN | POLLOUT)), 0};
    int n;
    do {
        n = ::poll(&entry, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    // With only reading wanted, data plus a hang-up gives POLLIN | POLLHUP, which is 1 | 16 = 17
    // on Linux.
    return entry.revents & (watch->wanted | POLLERR | POLLHUP);
}

// Asks poll again since both notifiers may fire for one descriptor, and the first callback may
// have used up what the second was to report. A nested event loop can't re-enter the callback.
void activate(AvahiWatch *watch)
{
    if (watch->freed || watch->inCallback)
        return;
    const int events = pending(watch);
    if (!events)
        return;
    watch->happened = events;
    watch->inCallback = true;
    watch->callback(watch, watch->fd, AvahiWatchEvent(events), watch->userdata);
    watch->inCallback = false;
    watch->happened = 0;
    if (watch->freed)
        destroy(watch);
}

// Makes a notifier when its direction is first wanted and from then on only switches it. An idle
// socket is nearly always writable, so a write notifier left on would fire without pause.
void follow(AvahiWatch *watch)
{
    const bool wantsReading = watch->wanted & AVAHI_WATCH_IN;
    const bool wantsWriting = watch->wanted & AVAHI_WATCH_OUT;
    if (wantsReading && !watch->reading) {
        watch->reading = std::make_unique<QSocketNotifier>(watch->fd, QSocketNotifier::Read);
        QObject::connect(watch->reading.get(), &QSocketNotifier::activated, [watch] { activate(watch); });
    }
    if (wantsWriting && !watch->writing) {
        watch->writing = std::make_unique<QSocketNotifier>(watch->fd, QSocketNotifier::Write);
        QObject::connect(watch->writing.get(), &QSocketNotifier::activated, [watch] { activate(watch); });
    }
    if (watch->reading)
        watch->reading->setEnabled(wantsReading);
    if (watch->writing)
        watch->writing->setEnabled(wantsWriting);
}

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
{
    auto *watch = new AvahiWatch;
    watch->fd = fd;
    watch->wanted = event;
    watch->callback = callback;
    watch->userdata = userdata;
    follow(watch);
    return watch;
}

void watchUpdate(AvahiWatch *watch, AvahiWatchEvent event)
{
    watch->wanted = event;
    follow(watch);
}

AvahiWatchEvent watchGetEvents(AvahiWatch *watch)
{
    return AvahiWatchEvent(watch->happened);
}

void watchFree(AvahiWatch *watch)
{
    if (watch->inCallback) {
        watch->freed = true;
        if (watch->reading)
            watch->reading->setEnabled(false);
        if (watch->writing)
            watch->writing->setEnabled(false);
        return;
    }
    destroy(watch);
}

// Avahi's times are absolute, on the wall clock it reads with gettimeofday.
void arm(AvahiTimeout *timeout, const timeval *when)
{
    if (!when) {
        timeout->timer->stop();
        return;
    }
    timeval now {};
    ::gettimeofday(&now, nullptr);
    // Rounded up so the timer is not early: from 11.999000 s to 12.000200 s is 1000000 - 998800 =
    // 1200 µs, which gives 2 ms. A past time gives 0, and the callback still waits for the event
    // loop.
    const long long micros = (long long)(when->tv_sec - now.tv_sec) * 1000000 + (when->tv_usec - now.tv_usec);
    const long long millis = micros <= 0 ? 0 : (micros + 999) / 1000;
    timeout->timer->start(int(std::min<long long>(millis, std::numeric_limits<int>::max())));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const timeval *when, AvahiTimeoutCallback callback, void *userdata)
{
    auto *timeout = new AvahiTimeout;
    timeout->timer = std::make_unique<QTimer>();
    timeout->timer->setSingleShot(true);
    timeout->timer->setTimerType(Qt::PreciseTimer);
    timeout->callback = callback;
    timeout->userdata = userdata;
    // The callback may rearm the timeout through timeoutUpdate or free it; the single-shot timer
    // does not repeat by itself.
    QObject::connect(timeout->timer.get(), &QTimer::timeout, [timeout] {
        timeout->inCallback = true;
        timeout->callback(timeout, timeout->userdata);
        timeout->inCallback = false;
        if (timeout->freed)
            destroy(timeout);
    });
    arm(timeout, when);
    return timeout;
}

void timeoutUpdate(AvahiTimeout *timeout, const timeval *when)
{
    arm(timeout, when);
}

void timeoutFree(AvahiTimeout *timeout)
{
    if (timeout->inCallback) {
        timeout->freed = true;
        timeout->timer->stop();
        return;
    }
    destroy(timeout);
}

}

namespace AvahiQt {

const AvahiPoll *poll()
{
    // The order is that of AvahiPoll's fields, the first being its userdata, which is not used
    // here.
    static const AvahiPoll table {
        nullptr, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew, timeoutUpdate, timeoutFree,
    };
    return &table;
}

}
