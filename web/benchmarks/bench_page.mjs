// The page's figures, measured in headless Chromium (figures, not a test):
//   size      everything the page loads, compressed as a web server sends it
//             (gzip -9; brotli beside it), against 3 MB;
//   opening   from the page's start to the main menu drawn, at pace 0 and
//             at pace 1, measured in the page, against 3 s at pace 0;
//   latency   a key (its event's time stamp) to the changed canvas, over
//             many arrow keys on the main menu, p50 and p99 against one
//             display frame (the page's own frame interval, measured);
//   idle      the page's main thread busy while the menu waits for a key.
//
//   node web/benchmarks/bench_page.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { Browser, scratch, serve } from '../tests/browser.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build'));
const webDir = path.join(buildDir, 'web');
const rounds = Number(process.env.QVL_BENCH_KEYS || 150);

function sizes() {
  let raw = 0, gzip = 0, brotli = 0;
  for (const name of fs.readdirSync(webDir)) {
    const bytes = fs.readFileSync(path.join(webDir, name));
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    brotli += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { raw, gzip, brotli };
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
};

async function opening(browser, base, speed) {
  await browser.open(`${base}?speed=${speed}&keys=${encodeURIComponent('{wait 2}{snap menu}')}`);
  for (let i = 0; i < 200; ++i) {
    const at = await browser.evaluate('window.qvl.snapTime("menu")');
    if (at !== null) return at;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the main menu never came');
}

// The page's main-thread busy time while the main menu waits for a key.
async function idle(browser) {
  await browser.send('Performance.enable');
  const busy = async () => (await browser.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await busy();
  await new Promise((r) => setTimeout(r, 3000));
  return ((await busy()) - before) / 3 * 100;
}

async function latency(browser, base) {
  await browser.open(`${base}?speed=1`);
  await new Promise((r) => setTimeout(r, 5500));
  const frame = await browser.evaluate(`new Promise((resolve) => {
    const times = [];
    const step = (t) => { times.push(t); if (times.length < 61) requestAnimationFrame(step); else resolve((times[60] - times[0]) / 60); };
    requestAnimationFrame(step);
  })`);
  await browser.evaluate('window.qvl.latencies.length = 0');
  for (let i = 0; i < rounds; ++i) {
    const key = i % 2 === 0 ? { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 }
                            : { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 };
    const drawn = await browser.evaluate('window.qvl.frames.drawn');
    await browser.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
    await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    for (let j = 0; j < 100 && (await browser.evaluate('window.qvl.frames.drawn')) === drawn; ++j)
      await new Promise((r) => setTimeout(r, 5));
    // As a person types: the program done with the key (at pace 1 drawing
    // a panel takes its time), the next key at another point of the frame.
    await new Promise((r) => setTimeout(r, 150 + (i % 7) * 3));
  }
  const values = await browser.evaluate('window.qvl.latencies.slice()');
  return { frame, values };
}

async function main() {
  const size = sizes();
  console.log(`size: ${(size.raw / 1e6).toFixed(2)} MB as built, ${(size.gzip / 1e6).toFixed(2)} MB gzip -9, ` +
              `${(size.brotli / 1e6).toFixed(2)} MB brotli (at most 3 MB)`);
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await Browser.launch(scratch('bench'));
  try {
    const fast = [], paced = [];
    for (let i = 0; i < 3; ++i) fast.push(await opening(browser, base, 0));
    paced.push(await opening(browser, base, 1));
    console.log(`opening to the main menu: pace 0 best ${Math.min(...fast).toFixed(0)} ms, worst ` +
                `${Math.max(...fast).toFixed(0)} ms (at most 3000 ms); pace 1 ${paced[0].toFixed(0)} ms`);
    const { frame, values } = await latency(browser, base);
    console.log(`main thread busy while the main menu waits: ${(await idle(browser)).toFixed(2)} %`);
    console.log(`key to changed canvas over ${values.length} keys: p50 ${percentile(values, 50).toFixed(1)} ms, ` +
                `p99 ${percentile(values, 99).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms ` +
                `(one display frame: ${frame.toFixed(1)} ms)`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => { console.error(error); process.exitCode = 1; });
