// The browser build in Debian's chromium, headless, and in its firefox-esr
// on the suite's X display, both drawing through Mesa's llvmpipe: the same
// rasteriser as the native show, so their frames are compared with the
// capture tool's. The page is served from BUILD/web on 127.0.0.1.
//
//   TIDEWANE_BUILD=build node --test tests/web/show.test.mjs
//
// TIDEWANE_BROWSER=firefox runs the cases in Firefox (DISPLAY must name an
// X server), with TIDEWANE_SOUND=pulse (a private PulseAudio server with a
// null sink, the default) or TIDEWANE_SOUND=none (no sound server at all).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, launchFirefox } from '../../web/driver.mjs';

const build = path.resolve(process.env.TIDEWANE_BUILD || 'build');
const archive = path.join(build, 'tidewane.velk');
const captures = fs.mkdtempSync(path.join(os.tmpdir(), 'tidewane-web-'));
const firefox = process.env.TIDEWANE_BROWSER === 'firefox';
// Chromium headless always has an output (a fake one).
const sound = firefox ? process.env.TIDEWANE_SOUND || 'pulse' : 'fake';

// A PulseAudio server of this test's own with one null sink; resolves to
// its address once its socket is there.
async function startSoundServer(dir) {
  const socket = path.join(dir, 'pulse.sock');
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '-L', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    '-L', 'module-null-sink sink_name=tidewane rate=44100 channels=2'],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir }, stdio: 'ignore' });
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.ok(fs.existsSync(socket), 'the sound server did not start');
  return { server, address: 'unix:' + socket };
}

let server, browser, origin, soundServer, home;
// BUILD/web at /, the same without its archive at /bare/, the capture
// tool's frames at /captures/.
before(async () => {
  server = await serve(path.join(build, 'web'),
                       { mounts: { '/captures/': captures, '/bare/': path.join(build, 'web') },
                         hidden: ['/bare/tidewane.velk'] });
  origin = server.origin;
  if (!firefox) {
    browser = await launch('mesa');
    return;
  }
  // The browser's own home, where it finds no other sound server either.
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'tidewane-firefox-'));
  let pulse = 'unix:' + path.join(home, 'no-server');
  if (sound === 'pulse') {
    soundServer = await startSoundServer(home);
    pulse = soundServer.address;
  }
  browser = await launchFirefox({ ...process.env, HOME: home, XDG_RUNTIME_DIR: home, PULSE_SERVER: pulse });
});
after(async () => {
  await browser?.close();
  server?.close();
  soundServer?.server.kill();
  for (const dir of [captures, home]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A new page at `address`, once it shows `state`; `setUp` runs before the
// page's own scripts.
async function open(address, state, setUp = async () => {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  await setUp(page);
  await page.goto(origin + address);
  await page.waitForFunction((s) => document.body.dataset.state === s || document.body.dataset.state === 'error',
                             { timeout: 120000 }, state);
  const got = await page.evaluate(() => document.body.dataset.state);
  if (got !== state && state !== 'error')
    assert.fail('the page shows an error: ' + await page.$eval('#error-text', (e) => e.textContent));
  return page;
}

// Mean of each colour channel of the next frame the show draws, read in
// the same animation frame, after the show's own callback.
const shownColour = (page) => page.evaluate(async () => {
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const canvas = document.getElementById('canvas');
  const c = document.createElement('canvas');
  c.width = canvas.width; c.height = canvas.height;
  const ctx = c.getContext('2d');
  ctx.drawImage(canvas, 0, 0);
  const d = ctx.getImageData(0, 0, c.width, c.height).data;
  const sum = [0, 0, 0];
  for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; ++k) sum[k] += d[i + k];
  return sum.map((s) => s / (d.length / 4));
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the start page lists the sizes, Start plays the intro and then the scenes on the audio clock, Escape ends', async () => {
  // Chromium reports the page thread's long tasks (Firefox does not).
  const page = await open('/', 'start', (p) => p.evaluateOnNewDocument(() => {
    window.longTasks = [];
    if (PerformanceObserver.supportedEntryTypes.includes('longtask'))
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: 'longtask' });
  }));
  const sizes = await page.$$eval('#size option', (o) => o.map((e) => e.textContent));
  // The usual modes that fit the screen, the screen's own last: chromium's
  // headless screen is 800x600, Firefox has the suite's 1280x1024 display.
  assert.deepEqual(sizes, firefox
    ? ['640 × 400', '640 × 480', '800 × 600', '1024 × 768', '1280 × 720', '1280 × 800', '1280 × 1024']
    : ['640 × 400', '640 × 480', '800 × 600']);
  assert.equal(await page.$eval('#size', (s) => s.value), '640x400');
  assert.equal(await page.$eval('#fullscreen', (c) => c.checked), false);
  assert.match(await page.$eval('footer', (f) => f.textContent), /MIT licence/);

  await page.click('#go');
  await page.waitForFunction(() => performance.getEntriesByName('first intro frame').length > 0, { timeout: 60000 });
  const intro = await shownColour(page);
  assert.ok(intro.every((c) => c > 200), `the intro is drawn on white: ${intro}`);
  assert.equal(await page.$eval('#progress', (e) => e.hidden), true, 'no progress over the show');
  // Without a sound server the show runs on the silent clock, and says so.
  // Elsewhere it plays with sound ('on') once the audio context runs:
  // Firefox's first one takes about a second to run on PulseAudio, so the
  // page may go silent for a moment before it joins; the clock is measured
  // from then.
  await page.waitForFunction((silent) => document.body.dataset.sound === (silent ? 'silent' : 'on') &&
                                         document.getElementById('sound').hidden === !silent,
                             { timeout: 10000, polling: 100 }, sound === 'none');

  const clock = () => page.evaluate(() => [window.Tidewane.audioTime(), performance.now() / 1000]);
  const [audio0, wall0] = await clock();
  await sleep(2000);
  const [audio1, wall1] = await clock();
  const ratio = (audio1 - audio0) / (wall1 - wall0);
  // Chromium's output is a fake one that never falls behind. Firefox plays
  // through PulseAudio; on two cores, while the pictures decode, its sound
  // thread sometimes falls behind: measured 0.88 to 1.02.
  const tolerance = sound === 'pulse' ? 0.15 : 0.05;
  assert.ok(Math.abs(ratio - 1) < tolerance, `the audio clock runs with the wall clock: ${ratio}`);

  // The intro takes about 5.8 s; the cloud opens the timeline, dark.
  await sleep(7000);
  const scene = await shownColour(page);
  assert.ok(scene.every((c) => c < 120), `the first scene is drawn: ${scene}`);
  // Nothing decodes on the page's thread during the intro: when a picture
  // a frame did, it stalled for 550-633 ms. The bound leaves room for a
  // busy machine; the benchmark measures the real length.
  const [stalls, introLength] = await page.evaluate(() => {
    const [from, to] = ['first intro frame', 'intro ended'].map((n) => performance.getEntriesByName(n)[0].startTime);
    return [window.longTasks.filter((t) => t.startTime + t.duration > from && t.startTime < to)
      .map((t) => Math.round(t.duration)), (to - from) / 1000];
  });
  assert.ok(stalls.every((d) => d < 250), `long tasks during the intro: ${stalls} ms`);
  // It steps on the animation frames' times, as the capture does on its
  // frames (at 60 a second: 341 frames, 5.683 s): chromium's frames come
  // at 60 a second, 0.99-1.00 of that; Firefox's on this X server at about
  // 59, which gives fewer, slightly longer frames a step: 5.30 s. Stalls
  // had stretched it to 6.6-7.1 s; 52 steps of more than 0.1 s are its least.
  assert.ok(introLength > 5.2 && introLength < 5.683 * 1.10, `the intro lasted ${introLength} s`);

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 30000 });
  assert.equal(await page.$eval('#again', (b) => b.textContent), 'watch again');
  await page.close();
});

// Show seconds, at 60 frames a second: the intro's walk and logo, each
// scene (the column with a lyric line, the credits fading in and at full
// opacity), the frame after the first flash. Drawn through the same
// rasteriser, chromium's programs agree with the native ones to 1 of 255
// (the sine hashes' last digits). Pictures differ where both builds
// compress them to DXT with their own compressors (the desktop's texture
// library, stb's here; bench-dxt gives each picture's figures).
const moments = [
  { at: 1.0, what: 'intro, walking', pictures: true },
  { at: 5.2, what: 'intro, logo', pictures: true },
  { at: 12.0, what: 'cloud' },
  { at: 18.85, what: 'cloud after the first flash' },
  { at: 40.0, what: 'lattice' },
  { at: 70.0, what: 'credits', pictures: true },
  { at: 75.0, what: 'credits at full opacity', pictures: true },
  { at: 100.0, what: 'column with a lyric line', pictures: true },
  { at: 120.0, what: 'noisy box', pictures: true },
];

const [W, H, FPS] = [320, 200, 60];

// The capture tool's frame of each moment, made once.
let captured = null;
function captureMoments() {
  captured ??= Promise.resolve().then(() => {
    for (const m of moments) {
      const dir = path.join(captures, String(m.at));
      execFileSync(path.join(build, 'tidewane-capture'),
        ['--headless', '--archive', archive, '--size', `${W}x${H}`, '--fps', String(FPS),
         '--from', String(m.at), '--to', String(m.at + 0.5 / FPS), '--out', dir], { stdio: 'ignore' });
      m.png = `/captures/${m.at}/` + fs.readdirSync(dir).find((f) => f.endsWith('.png'));
    }
  });
  return captured;
}

// The page's frame at the moment against the capture tool's: the test
// hook's line, and the mean and largest difference of a colour channel
// and the share of pixels off by more than 24 of 255.
function compareAt(page, m) {
  return page.evaluate(async (at, fps, png) => {
    const img = new Image();
    img.src = png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const want = ctx.getImageData(0, 0, c.width, c.height).data;
    // Drawn and read back in one go, before the browser shows the frame.
    const line = window.Tidewane.drawAt(at, fps);
    const got = window.Tidewane.readPixels();
    let max = 0, sum = 0, far = 0;
    for (let p = 0; p < want.length; p += 4) {
      let worst = 0;
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(want[p + k] - got[p + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      max = Math.max(max, worst);
      if (worst > 24) ++far;
    }
    return { line, max, mean: sum / (want.length / 4 * 3), far: far / (want.length / 4) };
  }, m.at, FPS, m.png);
}

// The largest differences allowed, per browser, over the measured ones
// (mean, largest, share of pixels off by more than 24). Pictures, and the
// same uploaded uncompressed: chromium 0.78, 39, 0.04%; Firefox 0.79, 49,
// 0.05% (the credits at full opacity have the largest mean: the desktop's
// DXT compression against the exact picture). Programs alone: chromium
// 0.12, 1, 0; Firefox 0.15, 34, under 0.005%, since its GLSL goes through
// its own translator.
const pictureLimits = { mean: 1.0, max: 64, far: 0.001 };
const limits = {
  programs: firefox ? { mean: 0.25, max: 64, far: 0.0005 } : { mean: 0.2, max: 2, far: 0 },
  pictures: pictureLimits,
  uncompressed: pictureLimits,
};
const within = (r, limit, m) => assert.ok(r.mean <= limit.mean && r.max <= limit.max && r.far <= limit.far,
                                          `${m.what}: ${JSON.stringify(r)}`);

const report = (m, r) => console.log(`${m.what} (${m.at} s): ${r.line}; mean ${r.mean.toFixed(3)}, ` +
  `max ${r.max}, ${(100 * r.far).toFixed(2)}% of pixels off by more than 24`);

test('frames at nine moments match the capture tool\'s, and the spectrum the native one', async () => {
  const frameinfo = path.join(build, 'tests', 'web-frameinfo');
  const native = execFileSync(frameinfo, [archive, String(FPS), ...moments.map((m) => String(m.at))])
    .toString().trim().split('\n');
  await captureMoments();
  const page = await open(`/?at=0&paused&size=${W}x${H}&fps=${FPS}`, 'paused');
  const numbers = (line) => Object.fromEntries([...line.matchAll(/(\w+) (-?[\d.]+)/g)].map((x) => [x[1], Number(x[2])]));
  for (const [i, m] of moments.entries()) {
    const result = await compareAt(page, m);
    report(m, result);
    const web = numbers(result.line), want = numbers(native[i]);
    assert.equal(web.frame, want.frame, m.what);
    assert.equal(web.program, want.program, m.what);
    assert.ok(Math.abs(web.bass - want.bass) <= 1e-4, `${m.what}: bass ${web.bass} against ${want.bass}`);
    assert.ok(Math.abs(web.lowFreq - want.lowFreq) <= 1e-4, `${m.what}: lowFreq ${web.lowFreq} against ${want.lowFreq}`);
    within(result, m.pictures ? limits.pictures : limits.programs, m);
  }
  await page.close();
});

test('without S3TC the pictures go up uncompressed and show the same', async () => {
  await captureMoments();
  const page = await open(`/?at=0&paused&size=${W}x${H}&fps=${FPS}`, 'paused', (p) => p.evaluateOnNewDocument(() => {
    const hidden = (name) => /s3tc/i.test(name);
    const proto = WebGL2RenderingContext.prototype;
    const supported = proto.getSupportedExtensions, get = proto.getExtension;
    proto.getSupportedExtensions = function () { return supported.call(this).filter((n) => !hidden(n)); };
    proto.getExtension = function (name) { return hidden(name) ? null : get.call(this, name); };
  }));
  // Exact pictures against the desktop's DXT ones.
  for (const m of moments.filter((m) => m.pictures)) {
    const result = await compareAt(page, m);
    report(m, result);
    within(result, limits.uncompressed, m);
  }
  await page.close();
});

test('without the archive the start page shows the message the desktop prints, before any click', async () => {
  const page = await open('/bare/', 'error');
  const text = await page.$eval('#error-text', (e) => e.textContent);
  assert.match(text, /ASSERTION "0" FAILED/);
  assert.match(text, /Cannot open archive "tidewane.velk"/);
  assert.equal(await page.$eval('#start', (e) => e.hidden), true);
  await page.close();
});

test('on a slow network Start is usable and the progress shows while the data comes in',
     { skip: firefox && 'the network is slowed through chromium\'s DevTools protocol' }, async () => {
  // 10 Mbit/s with 40 ms of latency: the archive takes about six seconds.
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
                 { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
  await page.goto(origin + '/');
  // Bytes and per cent show while the module itself still comes in.
  const early = await page.waitForFunction(() => {
    const shown = /Loading the show's (program|data): [\d.]+ of [\d.]+ MB \(\d+%\)/
      .test(document.getElementById('status').textContent);
    const usable = !document.getElementById('go').disabled;
    return (shown || usable) && { shown, usable };
  }, { polling: 20 }).then((h) => h.jsonValue());
  assert.deepEqual(early, { shown: true, usable: false });
  await page.waitForFunction(() => !document.getElementById('go').disabled, { polling: 50 });
  await page.waitForFunction(() => /data: .*\(\d+%\)/.test(document.getElementById('status').textContent), { polling: 50 });
  const [percent] = (await page.$eval('#status', (e) => e.textContent)).match(/\d+(?=%)/);
  assert.ok(Number(percent) < 100, `Start waited for the whole archive (${percent}%)`);
  // Started before the data is in, the stage carries the progress while
  // the show waits for it; the preload picture and the intro come as soon as
  // their bytes are in, before the rest (the music last).
  await page.click('#go');
  assert.match(await page.$eval('#progress', (e) => (e.hidden ? '' : e.textContent)), /Loading the show's data/);
  await page.waitForFunction(() => performance.getEntriesByName('first intro frame').length > 0, { timeout: 60000 });
  assert.equal(await page.$eval('#progress', (e) => e.hidden), true);
  const marks = await page.evaluate(() => ['preload picture', 'first intro frame', 'archive in']
    .map((n) => performance.getEntriesByName(n).map((e) => Math.round(e.startTime))[0]));
  assert.ok(marks[2] == null || marks[1] < marks[2], `preload, intro, whole archive at ${marks} ms`);
  await page.close();
});

test('without a sound server the show plays on the silent clock, and a click on the button changes nothing else',
     { skip: sound !== 'none' && 'this browser has a sound output' }, async () => {
  const page = await open('/?start&size=640x400', 'playing');
  await page.waitForFunction(() => !document.getElementById('sound').hidden, { timeout: 60000, polling: 100 });
  assert.equal(await page.$eval('#sound-state', (e) => e.textContent),
               'playing without sound: no sound output is available');
  await page.waitForFunction(() => window.Tidewane.musicTime() > 1, { timeout: 60000, polling: 200 });
  await page.click('#sound-on');
  const before = await page.evaluate(() => window.Tidewane.musicTime());
  await sleep(1000);
  const after = await page.evaluate(() => window.Tidewane.musicTime());
  assert.equal(await page.evaluate(() => document.body.dataset.sound), 'silent');
  assert.ok(after - before > 0.5, `the clock went on from ${before} to ${after}`);
  await page.close();
});

test('where sound cannot be had the show plays on a silent clock and says so; sound that comes later joins', 
     { skip: sound === 'none' && 'no sound can come later here' }, async () => {
  // A browser with no sound output, or one refusing sound until a click on
  // the page: the audio context stays suspended and resume() never settles
  // without a real click. (Chromium's own rule cannot be used here: the
  // driver's every call into the page counts as a gesture.) Started
  // without a click, as a link that starts the show would.
  const page = await open('/?start&size=640x400', 'playing', (p) => p.evaluateOnNewDocument(() => {
    let clicked = false;
    window.addEventListener('click', (e) => { if (e.isTrusted) clicked = true; }, true);
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        window.audioContext = this;
        const hold = () => { if (!clicked && this.state === 'running') super.suspend(); };
        this.addEventListener('statechange', hold);
        hold();
      }
      resume() { return clicked ? super.resume() : new Promise(() => {}); }
    };
    // Where in the music each start of it begins.
    window.musicStarts = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when, offset) {
      window.musicStarts.push(offset || 0);
      return start.call(this, when, offset);
    };
  }));
  await page.waitForFunction(() => !document.getElementById('sound').hidden, { timeout: 60000, polling: 100 });
  assert.equal(await page.$eval('#sound-state', (e) => e.textContent),
               'playing without sound: no sound output is available');
  // The intro goes on, and the timeline after it, on the silent clock.
  await page.waitForFunction(() => window.Tidewane.musicTime() > 1, { timeout: 60000, polling: 200 });
  const before = await page.evaluate(() => window.Tidewane.musicTime());
  await page.click('#sound-on');
  await page.waitForFunction(() => document.body.dataset.sound === 'on', { timeout: 30000, polling: 100 });
  const after = await page.evaluate(() => window.Tidewane.musicTime());
  assert.equal(await page.$eval('#sound', (e) => e.hidden), true);
  assert.ok(after >= before && after - before < 5, `the clock went on from ${before} to ${after}`);
  const starts = await page.evaluate(() => window.musicStarts);
  assert.equal(starts.length, 1, 'the music starts once, when the sound does');
  assert.ok(starts[0] >= before && starts[0] <= after, `the music joined at ${starts[0]} s`);
  // Sound that stops after it ran (the system takes the device away): the
  // silent clock again, going on.
  await page.evaluate(() => window.audioContext.suspend());
  await page.waitForFunction(() => document.body.dataset.sound === 'silent', { timeout: 10000, polling: 100 });
  const stopped = await page.evaluate(() => window.Tidewane.musicTime());
  await sleep(1000);
  const later = await page.evaluate(() => window.Tidewane.musicTime());
  assert.ok(later - stopped > 0.5, `the clock stood at ${stopped} s`);
  await page.close();
});
