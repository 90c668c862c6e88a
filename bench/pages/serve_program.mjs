// Starts the desktop program for a page benchmark: serving its pages only (no display), with
// its per-user files in `userFolder`. `url` resolves with the one-time launch link it prints.
import { spawn } from 'node:child_process';

export function startProgram(binary, userFolder) {
  const env = { ...process.env, LOCALAPPDATA: userFolder, ASAN_OPTIONS: 'detect_leaks=0' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/serving at (http:\/\/\S+)/);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`velmora_desktop exited with ${code}`)));
  });
  return { child, url };
}
