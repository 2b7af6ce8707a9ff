// The faces as the window lists them: 64 x 64 thumbnails on black, each with its number, in a
// list named "Faces" whose options are named "Face N". Click or the arrow keys, Home and End
// select; the list keeps the focus and names the selected option as its active descendant.
const kSide = 64;
const kCellBytes = kSide * kSide * 4;

export class FaceList {
  constructor(element, onSelect) {
    this.element = element;
    this.onSelect = onSelect;
    this.options = [];
    this.selected = -1;
    element.addEventListener('click', (event) => {
      const option = event.target.closest('[role="option"]');
      if (option) this.select(Number(option.dataset.face));
    });
    element.addEventListener('keydown', (event) => this.onKey(event));
  }

  clear() {
    this.element.replaceChildren();
    this.element.removeAttribute('aria-activedescendant');
    this.options = [];
    this.selected = -1;
  }

  get count() {
    return this.options.length;
  }

  // Cells for faces first, first + 1, ... from pixels (64 x 64 RGBA each); options the list does
  // not have yet are made.
  putThumbnails(first, pixels) {
    const cells = Math.floor(pixels.length / kCellBytes);
    const made = document.createDocumentFragment();
    for (let i = 0; i < cells; ++i) {
      const face = first + i;
      let option = this.options[face];
      if (!option) {
        option = makeOption(face);
        this.options[face] = option;
        made.appendChild(option);
      }
      const image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset + i * kCellBytes, kCellBytes), kSide);
      option.firstChild.getContext('2d').putImageData(image, 0, 0);
    }
    this.element.appendChild(made);
  }

  select(face, { quiet = false } = {}) {
    if (face < 0 || face >= this.options.length) return;
    this.options[this.selected]?.setAttribute('aria-selected', 'false');
    this.selected = face;
    const option = this.options[face];
    option.setAttribute('aria-selected', 'true');
    this.element.setAttribute('aria-activedescendant', option.id);
    option.scrollIntoView({ block: 'nearest' });
    if (!quiet) this.onSelect(face);
  }

  onKey(event) {
    if (this.options.length === 0) return;
    const perRow = Math.max(1, Math.round(this.element.clientWidth / this.options[0].offsetWidth));
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -perRow, ArrowDown: perRow };
    let target;
    if (event.key in moves) target = Math.max(0, this.selected) + (this.selected < 0 ? 0 : moves[event.key]);
    else if (event.key === 'Home') target = 0;
    else if (event.key === 'End') target = this.options.length - 1;
    else return;
    event.preventDefault();
    this.select(Math.min(Math.max(target, 0), this.options.length - 1));
  }
}

function makeOption(face) {
  const option = document.createElement('div');
  option.id = `face-${face}`;
  option.setAttribute('role', 'option');
  option.setAttribute('aria-selected', 'false');
  option.setAttribute('aria-label', `Face ${face}`);
  option.dataset.face = String(face);
  const canvas = document.createElement('canvas');
  canvas.width = kSide;
  canvas.height = kSide;
  canvas.setAttribute('aria-hidden', 'true');
  const number = document.createElement('span');
  number.className = 'face-number';
  number.setAttribute('aria-hidden', 'true');
  number.textContent = String(face);
  option.append(canvas, number);
  return option;
}
