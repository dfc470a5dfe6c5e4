// The browser build against the native show, on this machine, in one run:
// the download, the loading from 127.0.0.1 and over two emulated networks,
// each scene's frame at 640x400 in chromium (through Mesa's OpenGL, then
// SwiftShader) beside the capture tool's own benchmark, and the whole show
// played live at 320x200 and 640x400 in chromium and Firefox beside the
// native live window (bench-live). Prints tables; times nothing in a test.
//
//   node bench/web.mjs [BUILD] [--runs N] [--only PARTS]
//     BUILD: build by default; PARTS: any of loading,frames,networks,live
//     joined by commas (all by default). The live part needs an X display
//     (DISPLAY; xvfb-run works) for the native window and Firefox.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve, launch, launchFirefox } from '../web/driver.mjs';

const args = process.argv.slice(2);
if (args.includes('--help') || args.includes('-h')) {
  console.log('usage: node bench/web.mjs [BUILD] [--runs N] [--only loading,frames,networks,live]\n' +
              'The browser build in BUILD/web against the native capture tool and live window in BUILD.');
  process.exit(0);
}
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 5;
const onlyAt = args.indexOf('--only');
const parts = new Set((onlyAt >= 0 ? args.splice(onlyAt, 2)[1] : 'loading,frames,networks,live').split(','));
for (const part of parts) {
  if (!['loading', 'frames', 'networks', 'live'].includes(part)) {
    console.error(`bench-web: unknown part '${part}' (see --help)`);
    process.exit(2);
  }
}
if (!Number.isInteger(runs) || runs < 1) {
  console.error('bench-web: --runs takes a whole number of runs, 1 or more');
  process.exit(2);
}
const build = path.resolve(args[0] || 'build');
const site = path.join(build, 'web');
if (!fs.existsSync(path.join(site, 'tidewane.wasm'))) {
  console.error(`bench-web: no ${site}/tidewane.wasm: run make web first`);
  process.exit(1);
}
if (parts.has('live') && !process.env.DISPLAY) {
  console.error('bench-web: the live part needs an X display (DISPLAY), for the native window and Firefox: ' +
                'run it under xvfb-run, or leave it out with --only');
  process.exit(1);
}
const say = (text) => process.stderr.write(`bench-web: ${text}\n`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const [W, H, FRAMES] = [640, 400, 5];
const ms = (x) => x.toFixed(1);

// Marks the page makes, as times from navigation.
const marks = (page, names) => page.evaluate((names) =>
  names.map((n) => performance.getEntriesByName(n)[0]?.startTime), names);

// Chromium's long tasks of the page's thread, kept from navigation on.
const watchLongTasks = (page) => page.evaluateOnNewDocument(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e); })
    .observe({ type: 'longtask', buffered: true });
});
// The longest of them that ended after the mark `from`.
const longestTaskSince = (page, from) => page.evaluate((from) => {
  const since = performance.getEntriesByName(from)[0].startTime;
  return Math.max(0, ...window.longTasks.filter((t) => t.startTime + t.duration > since).map((t) => t.duration));
}, from);

// Loading from 127.0.0.1, Start pressed at once (?start): navigation to the
// preload picture and to the first intro frame, the live intro's length,
// and the longest task from the set-up into the timeline's second second.
async function loading(renderer, server) {
  const browser = await launch(renderer);
  const got = { preload: [], intro: [], task: [], introLength: [] };
  for (let i = 0; i < runs; ++i) {
    say(`${renderer}: loading, run ${i + 1} of ${runs}`);
    const page = await browser.newPage();
    await watchLongTasks(page);
    await page.goto(`${server.origin}/?start&size=${W}x${H}`);
    await page.waitForFunction(() => window.Tidewane?.musicTime() > 2, { timeout: 60000, polling: 100 });
    const [p, f, ended] = await marks(page, ['preload picture', 'first intro frame', 'intro ended']);
    got.preload.push(p);
    got.intro.push(f);
    got.introLength.push((ended - f) / 1000);
    got.task.push(await longestTaskSince(page, 'prepare'));
    await page.close();
  }
  await browser.close();
  return got;
}

// Each scene's frame drawn again and again through the page's hook, and
// the capture's intro length at 60 frames a second; the scene table comes
// from the page too.
async function frames(renderer, server) {
  const browser = await launch(renderer);
  const page = await browser.newPage();
  await page.goto(`${server.origin}/?at=0&paused&size=${W}x${H}`);
  await page.waitForFunction(() => document.body.dataset.state === 'paused', { timeout: 120000 });
  const scenes = await page.evaluate(() => window.Tidewane.scenes());
  // The time of the capture's first timeline frame at 60 frames a second.
  const captureIntro = await page.evaluate(() => {
    for (let frame = 0; frame < 60 * 30; ++frame)
      if (/ timeline /.test(window.Tidewane.drawAt(frame / 60, 60))) return frame / 60;
    return NaN;
  });
  const times = {};
  for (const { name, at } of scenes) {
    say(`${renderer}: ${name}`);
    times[name] = await page.evaluate((at, n) => {
      window.Tidewane.drawAt(at, 60);
      const t = [];
      for (let i = 0; i < n; ++i) {
        const t0 = performance.now();
        window.Tidewane.redraw();
        window.Tidewane.finish();
        t.push(performance.now() - t0);
      }
      return t.sort((a, b) => a - b)[Math.floor(n / 2)];
    }, at, FRAMES);
  }
  await browser.close();
  return { scenes: scenes.map((s) => s.name), times, captureIntro };
}

// The page over an emulated network (DevTools protocol, no cache), served
// as a static host serves it (gzip for the text and the WebAssembly): from
// navigation to Start usable, to the preload picture and to the first intro
// frame, Start pressed at once (?start). Medians of the runs.
const networks = [
  { name: '10 Mbit/s, 40 ms', latency: 40, bits: 10e6, goals: [1000, 1500, 2000] },
  { name: '3.2 Mbit/s, 150 ms', latency: 150, bits: 3.2e6, goals: [1500, 3000, 4000] },
];
async function overNetworks(server) {
  const browser = await launch('mesa');
  for (const net of networks) {
    net.times = [[], [], []];
    for (let i = 0; i < runs; ++i) {
      say(`mesa: ${net.name}, run ${i + 1} of ${runs}`);
      const page = await browser.newPage();
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions',
                     { offline: false, latency: net.latency, downloadThroughput: net.bits / 8, uploadThroughput: net.bits / 8 });
      await page.goto(`${server.origin}/?start&size=${W}x${H}`);
      await page.waitForFunction(() => performance.getEntriesByName('first intro frame').length > 0,
                                 { timeout: 120000 });
      const t = await marks(page, ['start usable', 'preload picture', 'first intro frame']);
      t.forEach((x, k) => net.times[k].push(x));
      await page.close();
    }
  }
  await browser.close();
}

function nativeFrames() {
  say('native: tidewane-capture --bench');
  const out = execFileSync(path.join(build, 'tidewane-capture'),
    ['--headless', '--bench', '--size', `${W}x${H}`, '--frames', String(FRAMES),
     '--archive', path.join(build, 'tidewane.velk')], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  const got = {};
  for (const m of out.matchAll(/^\| (\w[\w ]*?) +\| +([\d.]+) \|/gm)) got[m[1]] = Number(m[2]);
  return got;
}

// The whole show live, as a viewer watches it: the native window (frames a
// second in each scene, bench-live), and the page started at `size` in
// chromium and Firefox, counted the same way (the page's frameRates()),
// with the longest task of chromium's page thread from Start to the end
// card.
const liveSizes = ['320x200', '640x400'];
function nativeLive(size) {
  say(`native: the live window at ${size}`);
  const out = execFileSync(path.join(build, 'bench-live'), ['--size', size],
                           { cwd: build, stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  const got = {};
  for (const m of out.matchAll(/^\| ([a-z][\w ]*?) +\| +\d+ \| +[\d.]+ \| +([\d.]+) \|/gm)) got[m[1]] = Number(m[2]);
  return got;
}
async function pageLive(name, open, server, size) {
  say(`${name}: the page live at ${size}`);
  const browser = await open();
  const page = await browser.newPage();
  if (name === 'chromium') await watchLongTasks(page);
  await page.goto(`${server.origin}/?start&size=${size}`);
  await page.waitForFunction(() => ['ended', 'error'].includes(document.body.dataset.state),
                             { timeout: 600000, polling: 1000 });
  const rates = Object.fromEntries((await page.evaluate(() => window.Tidewane.frameRates()))
    .map((r) => [r.name, r.fps]));
  const task = name === 'chromium' ? await longestTaskSince(page, 'prepare') : NaN;
  await browser.close();
  return { rates, task };
}

const server = await serve(site);
// The networks as a static host serves the page: text and WebAssembly gzipped.
const host = await serve(site, { gzip: true });
const results = {};
if (parts.has('loading')) {
  results.loading = { mesa: await loading('mesa', server), swift: await loading('swiftshader', server) };
}
if (parts.has('frames') || parts.has('loading')) {
  results.native = parts.has('frames') ? nativeFrames() : null;
  results.frames = { mesa: await frames('mesa', server), swift: parts.has('frames') ? await frames('swiftshader', server) : null };
}
if (parts.has('networks')) await overNetworks(host);
if (parts.has('live')) {
  results.live = {};
  for (const size of liveSizes) {
    results.live[size] = {
      native: nativeLive(size),
      chromium: await pageLive('chromium', () => launch('mesa'), server, size),
      firefox: await pageLive('firefox', () => launchFirefox(), server, size),
    };
  }
}
server.close();
host.close();

console.log(`renderer: llvmpipe natively and through ANGLE over EGL; SwiftShader; ${W}x${H}, medians`);
console.log('');
console.log('| measure | Mesa (llvmpipe) | SwiftShader | goal |');
console.log('|---|---:|---:|---:|');
const row = (...cells) => console.log(`| ${cells.join(' | ')} |`);
let raw = 0, gzipped = 0;
for (const f of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, f));
  raw += bytes.length;
  gzipped += zlib.gzipSync(bytes, { level: 6 }).length;
}
row(`download, gzip level 6 (${(raw / 1e6).toFixed(1)} MB as files)`, `${(gzipped / 1e6).toFixed(2)} MB`, '', '≤ 10 MB');
if (results.loading) {
  const { mesa, swift } = results.loading;
  const intro = results.frames.mesa.captureIntro;
  row('navigation to the preload picture', `${ms(median(mesa.preload))} ms`, `${ms(median(swift.preload))} ms`, '≤ 1500 ms');
  row('navigation to the first intro frame', `${ms(median(mesa.intro))} ms`, `${ms(median(swift.intro))} ms`, '≤ 2500 ms');
  row(`live intro length, page / capture (${intro.toFixed(3)} s)`, (median(mesa.introLength) / intro).toFixed(3),
      (median(swift.introLength) / intro).toFixed(3), '≤ 1.02');
  row('longest task of the page\'s thread, set-up to 2 s into the timeline', `${ms(median(mesa.task))} ms`,
      `${ms(median(swift.task))} ms`, '≤ 50 ms');
}
if (parts.has('networks')) {
  for (const net of networks) {
    ['Start usable', 'the preload picture (?start)', 'the first intro frame'].forEach((what, k) => {
      row(`${net.name}: navigation to ${what}`, `${ms(median(net.times[k]))} ms`, '', `≤ ${net.goals[k]} ms`);
    });
  }
}
if (parts.has('frames')) {
  const { mesa, swift } = results.frames;
  for (const name of mesa.scenes) {
    const n = results.native[name] + results.native.post;
    row(`${name} + post, page / native (${ms(n)} ms)`, `${ms(mesa.times[name])} ms, ${(mesa.times[name] / n).toFixed(2)}×`,
        `${ms(swift.times[name])} ms, ${(swift.times[name] / n).toFixed(2)}×`, '≤ 1.15× on Mesa');
  }
}
if (results.live) {
  console.log('');
  // A page is shown at the display's rate (animation frames) and no faster;
  // the native window under Xvfb has no display rate and runs as fast as it
  // draws. The ratio is taken against what the native window would show on
  // a 60 Hz display with its swap interval of 1: min(native, 60).
  console.log('The whole show live: frames a second in each scene (Mesa llvmpipe); the ratios are');
  console.log('page / min(native, 60), the native window as a 60 Hz display would show it');
  console.log('');
  console.log('| scene | size | native window | chromium | page / native | Firefox | page / native | goal |');
  console.log('|---|---|---:|---:|---:|---:|---:|---:|');
  for (const size of liveSizes) {
    const { native, chromium, firefox } = results.live[size];
    for (const [name, fps] of Object.entries(native)) {
      const shown = Math.min(fps, 60);
      const cells = (r) => [r.rates[name].toFixed(1), (r.rates[name] / shown).toFixed(2)];
      row(name, size, fps.toFixed(1), ...cells(chromium), ...cells(firefox), '≥ 0.87 in chromium');
    }
  }
  for (const size of liveSizes) {
    row(`longest task of chromium's page thread, Start to the end card, ${size}`,
        `${ms(results.live[size].chromium.task)} ms`, '', '', '', '', '', '≤ 50 ms');
  }
}
