// The page's modal boxes, as the window has them: a message with its caption, a yes-or-no
// question, and the choice of game for a save state that does not say which it holds.
const byId = (id) => document.getElementById(id);

function run(dialog) {
  return new Promise((resolve) => {
    const closed = () => {
      // The close event of an earlier opening may come only once the dialog is open again.
      if (dialog.open) return;
      dialog.removeEventListener('close', closed);
      resolve(dialog.returnValue);
    };
    dialog.returnValue = '';
    dialog.addEventListener('close', closed);
    dialog.showModal();
  });
}

// Shows each {caption, text} in turn, as the core sent them.
export async function showMessages(messages) {
  for (const { caption, text } of messages ?? []) {
    byId('message-caption').textContent = caption;
    byId('message-text').textContent = text;
    await run(byId('message'));
  }
}

export async function askYesNo(caption, text) {
  byId('question-caption').textContent = caption;
  byId('question-text').textContent = text;
  return (await run(byId('question'))) === 'yes';
}

// The index of the game chosen among names, or null when the user would not choose.
export async function chooseGame(names) {
  const list = byId('game-choices');
  list.replaceChildren(
    ...names.map((name, index) => {
      const label = document.createElement('label');
      const radio = document.createElement('input');
      radio.type = 'radio';
      radio.name = 'game';
      radio.value = String(index);
      radio.checked = index === 0;
      label.append(radio, ` ${name}`);
      return label;
    }),
  );
  if ((await run(byId('game'))) !== 'ok') return null;
  const chosen = list.querySelector('input:checked');
  return chosen ? Number(chosen.value) : null;
}

// Draws {width, height, rgba} into canvas at its own size; CSS enlarges it, pixels kept hard.
export function drawPicture(canvas, picture, scale) {
  canvas.width = picture.width;
  canvas.height = picture.height;
  canvas.style.width = `${picture.width * scale}px`;
  canvas.style.height = `${picture.height * scale}px`;
  const pixels = new Uint8ClampedArray(picture.rgba.buffer, picture.rgba.byteOffset, picture.rgba.length);
  canvas.getContext('2d').putImageData(new ImageData(pixels, picture.width, picture.height), 0, 0);
}

// "Replace With Picture" for a picture that does not fit the face as it is: the face and the
// picture fitted to it side by side, keep aspect or stretch, dither or not, as the window's
// preview has them. why: the core's reason the picture did not fit exactly, if any. preview:
// (keepAspect, dither) => a promise of the fitted picture or {error}. Resolves to the options
// chosen, or null when cancelled.
export async function fitPicture({ faceNumber, original, why, preview }) {
  const dialog = byId('fit');
  const keep = byId('fit-keep');
  const stretch = byId('fit-stretch');
  const dither = byId('fit-dither');
  const ok = byId('fit-ok');
  const problem = byId('fit-problem');
  keep.checked = true;
  dither.checked = true;
  byId('fit-face').textContent = `Face ${faceNumber}`;
  byId('fit-why').textContent = why ?? '';
  byId('fit-why').hidden = !why;
  // Both faces as large as 256 pixels allow, in whole multiples of a texel.
  const scale = Math.max(1, Math.floor(256 / Math.max(original.width, original.height, 1)));
  drawPicture(byId('fit-original'), original, scale);
  const fitted = byId('fit-fitted');

  let asked = 0;
  const refit = async () => {
    const mine = ++asked;
    ok.disabled = true;
    problem.textContent = 'Fitting the picture...';
    const picture = await preview(keep.checked, dither.checked).catch((error) => ({ error: error.message }));
    if (mine !== asked) return;
    if (picture.error) {
      problem.textContent = picture.error;
      fitted.getContext('2d').clearRect(0, 0, fitted.width, fitted.height);
      return;
    }
    drawPicture(fitted, picture, scale);
    problem.textContent = '';
    ok.disabled = false;
  };
  for (const input of [keep, stretch, dither]) input.onchange = refit;
  const shown = run(dialog);
  refit();
  if ((await shown) !== 'ok') return null;
  return { keepAspect: keep.checked, dither: dither.checked };
}
