/* Times how long a window's UI thread takes to answer _NET_WM_PING, the way a
 * window manager asks, and notes the window's size changes as they happen.
 *
 *   ui_probe WINDOW OUT SECONDS [INTERVAL_MS]
 *
 * Every INTERVAL_MS (default 20) a ping goes to WINDOW; the answer comes back
 * on the root window. Lines written to OUT, flushed as they happen (wall-clock
 * times in seconds since the epoch, so that they line up with other clocks):
 *   ping SENT ANSWER_MS        an answered ping
 *   pending SENT WAITED_MS     a ping still unanswered at the end
 *   size TIME WIDTH HEIGHT     the window took this size
 *   mapped TIME / unmapped TIME  the window was shown or hidden
 *   gone TIME                  the window was destroyed
 * Ends on SIGTERM or SIGINT, when the window is destroyed, or after SECONDS.
 * Exit status 3: the window does not take _NET_WM_PING. */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static volatile sig_atomic_t stop_asked = 0;
static void ask_stop(int signo) {
    (void)signo;
    stop_asked = 1;
}

static double clock_seconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

static int takes_ping(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols,
                      xcb_atom_t ping) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), NULL);
    int found = 0;
    if (reply) {
        const xcb_atom_t* listed = xcb_get_property_value(reply);
        int count = xcb_get_property_value_length(reply) / (int)sizeof(xcb_atom_t);
        for (int i = 0; i < count; ++i) found |= listed[i] == ping;
    }
    free(reply);
    return found;
}

struct sent_ping {
    double wall;   /* when it was sent, wall clock */
    double steady; /* when it was sent, monotonic */
    int answered;
};

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: ui_probe WINDOW OUT SECONDS [INTERVAL_MS]\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    FILE* out = fopen(argv[2], "w");
    const double seconds = atof(argv[3]);
    const double interval = (argc > 4 ? atof(argv[4]) : 20.0) / 1000.0;
    if (!out || seconds <= 0 || interval <= 0) {
        fprintf(stderr, "ui_probe: bad arguments\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "ui_probe: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    if (!takes_ping(c, window, protocols, ping)) {
        fprintf(stderr, "ui_probe: window 0x%x does not list _NET_WM_PING\n", window);
        return 3;
    }
    /* The answers go to the root with the redirect mask and one of the notify
     * masks (Qt picks StructureNotify, others Substructure); redirecting is
     * the window manager's, so both notify masks are asked for. */
    const uint32_t root_mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &root_mask);
    const uint32_t window_mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &window_mask);
    xcb_flush(c);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = ask_stop;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    const size_t most = (size_t)(seconds / interval) + 2;
    struct sent_ping* pings = calloc(most, sizeof *pings);
    if (!pings) return 2;
    size_t count = 0;
    const double start = clock_seconds(CLOCK_MONOTONIC);
    double next = start;
    int gone = 0;
    while (!stop_asked && !gone) {
        double now = clock_seconds(CLOCK_MONOTONIC);
        if (now - start >= seconds) break;
        if (now >= next && count < most) {
            xcb_client_message_event_t message;
            memset(&message, 0, sizeof message);
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = (uint32_t)count; /* the timestamp field numbers the pings */
            message.data.data32[2] = window;
            pings[count].wall = clock_seconds(CLOCK_REALTIME);
            pings[count].steady = now;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
            xcb_flush(c);
            ++count;
            next += interval;
            if (next < now) next = now + interval; /* no burst after a stall of ours */
        }
        struct pollfd wait = {xcb_get_file_descriptor(c), POLLIN, 0};
        int timeout_ms = (int)((next - clock_seconds(CLOCK_MONOTONIC)) * 1000.0) + 1;
        if (timeout_ms < 0) timeout_ms = 0;
        if (poll(&wait, 1, timeout_ms) < 0 && errno != EINTR) break;
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c)) != NULL) {
            const double wall = clock_seconds(CLOCK_REALTIME);
            const double steady = clock_seconds(CLOCK_MONOTONIC);
            switch (event->response_type & 0x7f) {
                case XCB_CLIENT_MESSAGE: {
                    const xcb_client_message_event_t* m = (const xcb_client_message_event_t*)event;
                    const uint32_t number = m->data.data32[1];
                    if (m->window == root && m->type == protocols && m->data.data32[0] == ping &&
                        m->data.data32[2] == window && number < count && !pings[number].answered) {
                        pings[number].answered = 1;
                        fprintf(out, "ping %.6f %.3f\n", pings[number].wall,
                                (steady - pings[number].steady) * 1000.0);
                    }
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    const xcb_configure_notify_event_t* e =
                        (const xcb_configure_notify_event_t*)event;
                    if (e->event == window && e->window == window)
                        fprintf(out, "size %.6f %u %u\n", wall, e->width, e->height);
                    break;
                }
                case XCB_MAP_NOTIFY:
                case XCB_UNMAP_NOTIFY: {
                    /* Both carry the window in the same place. */
                    const xcb_map_notify_event_t* e = (const xcb_map_notify_event_t*)event;
                    if (e->event == window && e->window == window)
                        fprintf(
                            out, "%s %.6f\n",
                            (event->response_type & 0x7f) == XCB_MAP_NOTIFY ? "mapped" : "unmapped",
                            wall);
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    const xcb_destroy_notify_event_t* e = (const xcb_destroy_notify_event_t*)event;
                    if (e->event == window && e->window == window) {
                        fprintf(out, "gone %.6f\n", wall);
                        gone = 1;
                    }
                    break;
                }
                case 0: /* an error: the window went before we noticed */
                    gone = 1;
                    break;
                default:
                    break;
            }
            free(event);
        }
        fflush(out);
        if (xcb_connection_has_error(c)) break;
    }
    const double end = clock_seconds(CLOCK_MONOTONIC);
    for (size_t i = 0; i < count; ++i)
        if (!pings[i].answered)
            fprintf(out, "pending %.6f %.3f\n", pings[i].wall, (end - pings[i].steady) * 1000.0);
    fclose(out);
    free(pings);
    xcb_disconnect(c);
    return 0;
}
