/* Key-to-screen latency of a window, from outside the program: presses
 * letters one by one through XTEST on a fixed schedule and takes, for each
 * key, the time until the window next draws into the region given (the
 * editor), as the X server's DAMAGE extension reports it. A draw no wider
 * than a glyph or two (24 pixels) is the caret blinking (the caret, then
 * the letter under it drawn again), not the key.
 *
 *     key_to_screen WINDOW KEYS PERIOD_MS TAIL_MS X Y WIDTH HEIGHT
 *
 * After the last key it waits TAIL_MS for the keys still pending to be
 * drawn (0: it ends at once, for a kill right after the last key). Prints
 * one line per key ("key N sent_ms latency_ms", -1 when nothing was drawn
 * before the end), then the summary: the keys drawn, median, p90, the
 * longest wait (the window standing still with a key pending), how many
 * keys waited over 100 ms, and the span from the first key to the last.
 * The keys are sent whatever the window does, as a typist would; the focus
 * must already be where they should go. With KEY_TO_SCREEN_TRACE set, every
 * draw reported goes to standard error (its time and rectangle), to see
 * what counts.
 *
 * Built by bench/steady_typing.sh (xcb, xcb-xtest and xcb-damage), not by
 * the project's build. */
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int compare_doubles(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

/* The keycodes of the letters a to z in the first group, unshifted. */
static int letter_keycodes(xcb_connection_t *c, xcb_keycode_t codes[26])
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), NULL);
    if (!map)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    memset(codes, 0, 26);
    for (int k = 0; k < count; ++k) {
        const xcb_keysym_t sym = syms[k * per];
        if (sym >= 'a' && sym <= 'z' && !codes[sym - 'a'])
            codes[sym - 'a'] = (xcb_keycode_t)(first + k);
    }
    free(map);
    for (int i = 0; i < 26; ++i)
        if (!codes[i])
            return 0;
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 9) {
        fprintf(stderr, "usage: %s WINDOW KEYS PERIOD_MS TAIL_MS X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const int keys = atoi(argv[2]);
    const double period = atof(argv[3]);
    const double tail = atof(argv[4]);
    const int rx = atoi(argv[5]), ry = atoi(argv[6]), rw = atoi(argv[7]), rh = atoi(argv[8]);
    if (keys <= 0 || period <= 0) {
        fprintf(stderr, "key_to_screen: KEYS and PERIOD_MS must be positive\n");
        return 2;
    }

    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "key_to_screen: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t *damage_ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage_ext || !damage_ext->present) {
        fprintf(stderr, "key_to_screen: the X server has no DAMAGE extension\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    xcb_keycode_t codes[26];
    if (!letter_keycodes(c, codes)) {
        fprintf(stderr, "key_to_screen: the keyboard map lacks a letter\n");
        return 1;
    }
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);

    double *sent = calloc((size_t)keys, sizeof *sent);
    double *latency = calloc((size_t)keys, sizeof *latency);
    for (int i = 0; i < keys; ++i)
        latency[i] = -1;
    int next = 0, first_pending = 0;
    const double start = now_ms() + 200;
    /* Keys pending at the end get the tail to be drawn. */
    const double end = start + (keys - 1) * period + tail;
    const int fd = xcb_get_file_descriptor(c);
    const int trace = getenv("KEY_TO_SCREEN_TRACE") != NULL;
    for (;;) {
        const double t = now_ms();
        if (next < keys && t >= start + next * period) {
            const xcb_keycode_t code = codes[next % 26];
            xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(c);
            sent[next++] = now_ms();
            continue;
        }
        if (t >= end || (next == keys && first_pending == keys))
            break;
        const double until = next < keys ? start + next * period : end;
        struct pollfd p = {fd, POLLIN, 0};
        const int wait = (int)(until - t) + 1;
        poll(&p, 1, wait > 0 ? wait : 0);
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == damage_ext->first_event + XCB_DAMAGE_NOTIFY) {
                const xcb_damage_notify_event_t *notify = (const xcb_damage_notify_event_t *)event;
                const xcb_rectangle_t a = notify->area;
                const int inside = a.x < rx + rw && a.x + a.width > rx && a.y < ry + rh && a.y + a.height > ry;
                if (trace)
                    fprintf(stderr, "%.1f draw %d,%d %dx%d%s\n", now_ms() - start, a.x, a.y, a.width, a.height,
                            inside && a.width > 24 ? "" : " (not counted)");
                if (inside && a.width > 24) {
                    const double drawn = now_ms();
                    for (; first_pending < next; ++first_pending)
                        latency[first_pending] = drawn - sent[first_pending];
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "key_to_screen: the X connection broke\n");
            return 1;
        }
    }

    double *drawn = calloc((size_t)keys, sizeof *drawn);
    int shown = 0, over100 = 0;
    for (int i = 0; i < keys; ++i) {
        printf("key %d %.1f %.1f\n", i, sent[i] - start, latency[i]);
        if (latency[i] >= 0) {
            drawn[shown++] = latency[i];
            over100 += latency[i] > 100;
        }
    }
    if (!shown) {
        printf("summary: no key was drawn\n");
        return 1;
    }
    qsort(drawn, (size_t)shown, sizeof *drawn, compare_doubles);
    printf("summary: keys %d drawn %d median %.1f p90 %.1f longest %.1f over100 %d span %.0f\n", keys, shown,
           drawn[shown / 2], drawn[(shown * 9) / 10], drawn[shown - 1], over100, sent[keys - 1] - sent[0]);
    return 0;
}
