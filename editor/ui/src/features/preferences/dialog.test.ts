import { describe, expect, it } from 'vitest';
import { acceptedSize, widthChoices } from './dialog';

describe('the preferences form', () => {
  it.each([
    [4, [2, 3, 4, 8]],
    [5, [2, 3, 4, 5, 8]],
    [16, [2, 3, 4, 8, 16]],
    [1, [1, 2, 3, 4, 8]],
  ])('offers the widths with %i', (current, widths) => {
    expect(widthChoices(current)).toEqual(widths);
  });

  it.each([
    ['14', 14],
    ['13.6', 14],
    ['6', 6],
    ['72', 72],
    ['5', null],
    ['73', null],
    ['', null],
    ['abc', null],
    ['1e3', null],
  ])('takes the size %j as %j', (typed, size) => {
    expect(acceptedSize(typed)).toBe(size);
  });
});
